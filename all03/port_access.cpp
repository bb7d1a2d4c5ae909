// The card's two ports, the id port at the base address and the data port
// at base + 2, and the single-byte accesses that every register write and
// read is made of. In a file of their own: the tests' access record wraps
// these three calls where it links them (tests/fake/access_record.h).
#include "all03/all03.h"
#include "platform/platform.h"

static uint16_t id_port = DEFAULT_BASE;
static uint16_t data_port = (uint16_t)(DEFAULT_BASE + (int)DATA_PORT_OFFSET);

void wr_id(int id) { port_out(id_port, (uint8_t)id); }
void wr_data(int value) { port_out(data_port, (uint8_t)value); }
int rd_data(void) { return port_in(data_port); }

uint16_t get_id_port(void) { return id_port; }
uint16_t get_data_port(void) { return data_port; }

// Only init_h (and the reset of the card layer's state) takes up a new
// base address.
void derive_ports(void) {
  uint16_t base = (uint16_t)get_base_address();
  id_port = base;
  data_port = (uint16_t)(base + DATA_PORT_OFFSET);
}
