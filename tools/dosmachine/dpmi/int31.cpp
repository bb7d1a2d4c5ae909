// INT 31h from the client in protected mode: one table of the functions
// this host serves. Any other ends the machine with a message naming it.
#include "tools/dosmachine/dpmi.h"

namespace dosm {

namespace {

struct function {
  uint16_t ax;
  void (*serve)(machine &m);
};

const function kFunctions[] = {
    {0x0000, fn_alloc_descriptors}, {0x0001, fn_free_descriptor},
    {0x0007, fn_set_base},          {0x0008, fn_set_limit},
    {0x0009, fn_set_rights},        {0x0100, fn_alloc_dos},
    {0x0101, fn_free_dos},          {0x0200, fn_get_real_vector},
    {0x0201, fn_set_real_vector},   {0x0300, fn_real_interrupt},
    {0x0501, fn_alloc_memory},      {0x0502, fn_free_memory},
};

}  // namespace

uint32_t reg32(machine &m, int reg) {
  uint64_t v = 0;
  uc_reg_read(m.uc, reg, &v);
  return (uint32_t)v;
}

void set_reg32(machine &m, int reg, uint32_t value) {
  uint64_t v = value;
  uc_reg_write(m.uc, reg, &v);
}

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
