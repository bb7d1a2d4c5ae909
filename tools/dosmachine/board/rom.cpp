// The machine's ROM and the interrupt vectors: vector n leads to an IRET at
// F000:E000 + n, on which the machine's hooks serve the interrupt; those
// vectors, as installed, are the machine's own handlers, which DOS puts
// back where it ends a program and which the DPMI host serves real-mode
// interrupts through.
#include <string.h>

#include "tools/dosmachine/board/board.h"

namespace dosm {

namespace {

const uint16_t IRET_STUBS = 0xE000;  // vector n -> F000:E000 + n, an IRET
const uint8_t OP_IRET = 0xCF;

uint32_t g_machine_vectors[256];  // the ROM's handlers, as installed

}  // namespace

void rom_install(machine &m) {
  uint8_t iret[256];
  memset(iret, OP_IRET, sizeof iret);
  uc_mem_write(m.uc, linear(ROM_SEG, IRET_STUBS), iret, sizeof iret);
  for (int n = 0; n < 256; n++) {
    g_machine_vectors[n] = (uint32_t)ROM_SEG << 16 | (IRET_STUBS + n);
    set_vector(m, (uint8_t)n, g_machine_vectors[n]);
  }
}

uint32_t get_vector(machine &m, uint8_t n) {
  uint16_t v[2];
  uc_mem_read(m.uc, 4u * n, v, sizeof v);
  return (uint32_t)v[1] << 16 | v[0];
}

void set_vector(machine &m, uint8_t n, uint32_t seg_off) {
  uint16_t v[2] = {(uint16_t)seg_off, (uint16_t)(seg_off >> 16)};
  uc_mem_write(m.uc, 4u * n, v, sizeof v);
}

bool machine_handler(machine &m, uint8_t n) {
  return get_vector(m, n) == g_machine_vectors[n];
}

void set_machine_vector(machine &m, uint8_t n) {
  set_vector(m, n, g_machine_vectors[n]);
}

}  // namespace dosm
