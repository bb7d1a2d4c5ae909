// The card's ports: every access goes to the virtual machine's bus, which
// serves it by the card in force and writes the trace.
#include "pc/machine.h"
#include "platform/host/host.h"
#include "platform/platform.h"

void port_out(uint16_t port, uint8_t value) {
  host_check_signals();
  pc::machine_out(port, value);
}

uint8_t port_in(uint16_t port) {
  host_check_signals();
  return pc::machine_in(port);
}
