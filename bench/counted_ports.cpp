// The host build's ports (platform/host/ports.cpp) with a count of the
// accesses: linked in its place, so that everything else a program does is
// the host build's own.
#include "bench/counted_ports.h"

#include "platform/host/host.h"
#include "platform/platform.h"
#include "sim/machine.h"

static uint64_t g_accesses;

uint64_t port_accesses(void) { return g_accesses; }

void port_out(uint16_t port, uint8_t value) {
  ++g_accesses;
  host_check_signals();
  sim::machine_out(port, value);
}

uint8_t port_in(uint16_t port) {
  ++g_accesses;
  host_check_signals();
  return sim::machine_in(port);
}
