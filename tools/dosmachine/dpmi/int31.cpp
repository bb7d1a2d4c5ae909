// INT 31h from the client in protected mode: one table of the functions
// this host serves, by the numbers the 32-bit build calls them with
// (platform/dos32/dpmi.h). Any other ends the machine with a message
// naming it.
#include "platform/dos32/dpmi.h"
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/dpmi/dpmi_host.h"

namespace dosm {

namespace {

struct function {
  uint16_t ax;
  void (*serve)(machine &m);
};

const function kFunctions[] = {
    {DPMI_ALLOC_DESCRIPTORS, fn_alloc_descriptors},
    {DPMI_FREE_DESCRIPTOR, fn_free_descriptor},
    {DPMI_SET_BASE, fn_set_base},
    {DPMI_SET_LIMIT, fn_set_limit},
    {DPMI_SET_RIGHTS, fn_set_rights},
    {DPMI_ALLOC_DOS, fn_alloc_dos},
    {DPMI_FREE_DOS, fn_free_dos},
    {DPMI_GET_REAL_VECTOR, fn_get_real_vector},
    {DPMI_SET_REAL_VECTOR, fn_set_real_vector},
    {DPMI_REAL_INT, fn_real_interrupt},
    {DPMI_ALLOC_MEMORY, fn_alloc_memory},
    {DPMI_FREE_MEMORY, fn_free_memory},
};

}  // namespace

void dpmi_ok(machine &m) { set_carry(m, false); }

void dpmi_error(machine &m, uint16_t code) {
  set_reg16(m, UC_X86_REG_AX, code);
  set_carry(m, true);
}

void int31(machine &m) {
  uint16_t ax = reg16(m, UC_X86_REG_AX);
  for (const function &f : kFunctions)
    if (f.ax == ax)
      return f.serve(m);
  fail(m, "INT 31h function %04Xh is not provided by this DPMI host", ax);
}

}  // namespace dosm
