// The machine's DPMI 0.9 host: INT 2Fh AX=1687h in real mode, the
// mode-switch entry (mode_switch.cpp), and the INT 31h functions a 32-bit
// client needs to load and run (int31.cpp): LDT descriptors (descriptors.cpp),
// memory blocks and DOS memory (client_memory.cpp), real-mode vectors and
// real-mode interrupts (real_mode.cpp). The client runs at ring 3 on LDT
// selectors with IOPL 3, so that its IN and OUT reach the card.
#ifndef TOOLS_DOSMACHINE_DPMI_DPMI_HOST_H
#define TOOLS_DOSMACHINE_DPMI_DPMI_HOST_H

#include <stdint.h>

#include "tools/dosmachine/dos_machine.h"

namespace dosm {

// The host set up with the ROM (mode_switch.cpp); every interrupt passes it
// first, and it takes those it serves (true): in real mode INT 2Fh and
// the mode switch, in protected mode all of them.
void dpmi_install(machine &m);
bool dpmi_interrupt(machine &m, uint32_t intno);

// Between the host's own files.

// Error codes of INT 31h (AX with carry set).
enum {
  DPMI_ERR_UNSUPPORTED = 0x8001,
  DPMI_ERR_NO_DESCRIPTORS = 0x8011,
  DPMI_ERR_NO_LINEAR_MEMORY = 0x8012,
  DPMI_ERR_INVALID_VALUE = 0x8021,
  DPMI_ERR_INVALID_SELECTOR = 0x8022,
  DPMI_ERR_INVALID_HANDLE = 0x8023,
  DPMI_ERR_INVALID_LINEAR = 0x8025,
};

// Where the host keeps its tables, and the client's memory pool: above the
// HMA, out of reach of real-mode code.
const uint32_t HOST_BASE = 0x110000;
const uint32_t HOST_SIZE = 0x10000;
const uint32_t POOL_BASE = 0x120000;
const uint32_t POOL_END = 0x800000;

// One LDT descriptor as the host keeps it; written to the LDT in guest
// memory on every change.
struct descriptor {
  bool used, host_made;   // host_made: given at the switch, freed by the host
  uint32_t base, limit;   // limit in bytes, whatever the granularity
  uint8_t rights, extra;  // access byte; G, D/B and AVL bits
};

// Descriptors (descriptors.cpp).
void ldt_reset(machine &m);
uint32_t ldt_base(void);
uint32_t ldt_limit(void);
uint16_t ldt_new(machine &m, uint32_t base, uint32_t limit, uint8_t rights,
                 uint8_t extra, bool host_made);
const descriptor *ldt_find(uint16_t selector);
void ldt_free(machine &m, uint16_t selector);
int ldt_client_count(void);
void fn_alloc_descriptors(machine &m);
void fn_free_descriptor(machine &m);
void fn_set_base(machine &m);
void fn_set_limit(machine &m);
void fn_set_rights(machine &m);

// Memory (client_memory.cpp): the blocks given out, counted when the
// client ends.
void fn_alloc_memory(machine &m);
void fn_free_memory(machine &m);
void fn_alloc_dos(machine &m);
void fn_free_dos(machine &m);
int memory_block_count(void);
int dos_block_count(void);

// Real mode (real_mode.cpp).
void fn_get_real_vector(machine &m);
void fn_set_real_vector(machine &m);
void fn_real_interrupt(machine &m);

// The linear address of selector:offset, false when it lies outside the
// segment (descriptors.cpp).
bool client_linear(uint16_t selector, uint32_t offset, uint32_t size,
                   uint32_t *linear);

// INT 31h itself (int31.cpp), and the end of a function: carry clear, or
// carry set and the error in AX.
void int31(machine &m);
void dpmi_ok(machine &m);
void dpmi_error(machine &m, uint16_t code);

}  // namespace dosm

#endif
