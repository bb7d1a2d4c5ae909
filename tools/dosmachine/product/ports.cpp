// The card on the machine's I/O ports: unicorn's IN and OUT hooks take
// each byte to the PC of pc/machine.h, which paces it on the clock, traces
// it and hands it to the card in force (the virtual card; ALL03_CARD=ports
// is refused here). The card is reached a byte at a time.
#include "pc/machine.h"
#include "tools/dosmachine/product/product.h"

namespace dosm {

namespace {

// A port access ends a delay of the program's and a change of its files.
machine &port_access(void *data) {
  machine &m = *(machine *)data;
  delay_end("port");
  change_over();
  return m;
}

uint32_t on_in(uc_engine *, uint32_t port, int size, void *data) {
  machine &m = port_access(data);
  if (size != 1)
    fail(m, "IN of %d bytes from port %04x", size, port);
  return pc::machine_in((uint16_t)port);
}

void on_out(uc_engine *, uint32_t port, int size, uint32_t value, void *data) {
  machine &m = port_access(data);
  if (size != 1)
    fail(m, "OUT of %d bytes to port %04x", size, port);
  pc::machine_out((uint16_t)port, (uint8_t)value);
}

}  // namespace

void card_on_ports(machine &m) {
  uc_hook h;
  uc_hook_add(m.uc, &h, UC_HOOK_INSN, (void *)on_in, &m, 1, 0, UC_X86_INS_IN);
  uc_hook_add(m.uc, &h, UC_HOOK_INSN, (void *)on_out, &m, 1, 0, UC_X86_INS_OUT);
}

}  // namespace dosm
