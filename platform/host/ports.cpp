// The card's ports: every access goes to the virtual machine's bus, which
// serves it by the card in force and writes the trace. After a stop took
// the socket, nothing of the command cut short reaches the card: its
// accesses are dropped until the next key.
#include "pc/machine.h"
#include "pc/signal_ending.h"
#include "platform/host/host.h"
#include "platform/platform.h"

void port_out(uint16_t port, uint8_t value) {
  pc::signal_point();
  if (host_socket_taken())
    return;
  pc::machine_out(port, value);
}

// An access that does not reach the bus reads as an empty bus does.
uint8_t port_in(uint16_t port) {
  pc::signal_point();
  if (host_socket_taken())
    return 0xFF;
  return pc::machine_in(port);
}
