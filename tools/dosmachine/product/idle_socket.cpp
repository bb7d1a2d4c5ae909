// The socket made idle by the machine itself, where it ends a program on
// its own (a signal, the end of its input): the card is the machine's, so
// it is given the hardware layer's own idle state (init_h) at the base of
// the program's last register write, with the supply level code the
// program's build computes (the 16-bit build keeps the level sum exact),
// which the loader read from the .EXE. The hardware layer reaches the
// machine's bus through the platform operations below, which serve
// nothing else here.
#include "all03/all03.h"
#include "pc/machine.h"
#include "platform/platform.h"
#include "tools/dosmachine/product/product.h"

namespace {

dosm::program_build g_build;

}  // namespace

void port_out(uint16_t port, uint8_t value) { pc::machine_out(port, value); }
uint8_t port_in(uint16_t port) { return pc::machine_in(port); }
enum plat_sum plat_level_sum(void) {
  return g_build == dosm::BUILD_16BIT ? PLAT_SUM_EXTENDED : PLAT_SUM_ROUNDED;
}

namespace dosm {

void idle_socket(machine &m) {
  int base = pc::machine_register_base();
  if (base < 0)
    return;  // no register written: nothing to idle
  g_build = m.at.build;
  set_base_address(base);
  init_h();
}

}  // namespace dosm
