// The client's local descriptor table: 256 entries in host memory, which
// the CPU reads on every segment load, mirrored here. Selectors are LDT
// selectors of privilege level 3. Functions 0000h, 0001h and 0007h to 0009h.
#include <string.h>

#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/dpmi/dpmi_host.h"

namespace dosm {

namespace {

const int ENTRIES = 256;
const uint32_t LDT_BASE = HOST_BASE + 0x1000;
const uint8_t RIGHTS_PRESENT = 0x80, RIGHTS_DPL3 = 0x60, RIGHTS_SEGMENT = 0x10;
const uint8_t RIGHTS_CODE = 0x08, RIGHTS_CONFORMING = 0x04;
const uint8_t RIGHTS_READABLE = 0x02;
const uint8_t EXTRA_GRANULAR = 0x80, EXTRA_RESERVED = 0x20;
const uint8_t EXTRA_BITS = 0xD0;  // G, D/B, AVL
const uint32_t BYTE_LIMIT_MAX = 0xFFFFF;

descriptor g_ldt[ENTRIES];

int index_of(uint16_t selector) {
  if ((selector & 7) != 7)  // LDT, privilege level 3
    return -1;
  int i = selector >> 3;
  return i < ENTRIES && g_ldt[i].used ? i : -1;
}

uint16_t selector_of(int i) { return (uint16_t)(i << 3 | 7); }

void write_entry(machine &m, int i) {
  const descriptor &d = g_ldt[i];
  uint32_t limit =
      (d.extra & EXTRA_GRANULAR) ? d.limit >> 12 : d.limit & BYTE_LIMIT_MAX;
  uint8_t e[8] = {(uint8_t)limit,
                  (uint8_t)(limit >> 8),
                  (uint8_t)d.base,
                  (uint8_t)(d.base >> 8),
                  (uint8_t)(d.base >> 16),
                  d.rights,
                  (uint8_t)((d.extra & EXTRA_BITS) | ((limit >> 16) & 0x0F)),
                  (uint8_t)(d.base >> 24)};
  if (!d.used)
    memset(e, 0, sizeof e);
  uc_mem_write(m.uc, LDT_BASE + 8u * i, e, sizeof e);
}

uint32_t pair(machine &m, int high, int low) {
  return (uint32_t)reg16(m, high) << 16 | reg16(m, low);
}

// A function on the descriptor that BX selects: change makes the change,
// or gives the error (0 for none) and leaves the descriptor as it was;
// the LDT entry is written anew.
void change_selected(machine &m,
                     uint16_t (*change)(machine &m, descriptor &d)) {
  int i = index_of(reg16(m, UC_X86_REG_BX));
  if (i < 0)
    return dpmi_error(m, DPMI_ERR_INVALID_SELECTOR);
  if (uint16_t error = change(m, g_ldt[i]))
    return dpmi_error(m, error);
  write_entry(m, i);
  dpmi_ok(m);
}

uint16_t free_one(machine &, descriptor &d) {
  d = descriptor{};
  return 0;
}

uint16_t set_base(machine &m, descriptor &d) {
  d.base = pair(m, UC_X86_REG_CX, UC_X86_REG_DX);
  return 0;
}

// Limits beyond 1 MB are page-granular: their low 12 bits must be set.
uint16_t set_limit(machine &m, descriptor &d) {
  uint32_t limit = pair(m, UC_X86_REG_CX, UC_X86_REG_DX);
  if (limit > BYTE_LIMIT_MAX && (limit & 0xFFF) != 0xFFF)
    return DPMI_ERR_INVALID_VALUE;
  d.limit = limit;
  d.extra = (uint8_t)(limit > BYTE_LIMIT_MAX ? d.extra | EXTRA_GRANULAR
                                             : d.extra & ~EXTRA_GRANULAR);
  return 0;
}

// A code or data segment of the client's own level; code is readable and
// not conforming.
uint16_t set_rights(machine &m, descriptor &d) {
  uint16_t cx = reg16(m, UC_X86_REG_CX);
  uint8_t rights = (uint8_t)cx, extra = (uint8_t)(cx >> 8);
  bool code = rights & RIGHTS_CODE;
  bool valid = (rights & RIGHTS_SEGMENT) &&
               (rights & RIGHTS_DPL3) == RIGHTS_DPL3 &&
               !(extra & EXTRA_RESERVED);
  if ((rights & RIGHTS_PRESENT) && code)
    valid =
        valid && (rights & RIGHTS_READABLE) && !(rights & RIGHTS_CONFORMING);
  if (!valid || ((extra & EXTRA_GRANULAR) && (d.limit & 0xFFF) != 0xFFF))
    return DPMI_ERR_INVALID_VALUE;
  d.rights = rights;
  d.extra = extra & EXTRA_BITS;
  return 0;
}

}  // namespace

void ldt_reset(machine &m) {
  for (int i = 0; i < ENTRIES; i++) {
    g_ldt[i] = descriptor{};
    write_entry(m, i);
  }
}

uint32_t ldt_base(void) { return LDT_BASE; }
uint32_t ldt_limit(void) { return ENTRIES * 8 - 1; }

// Entry 0 stays empty, so that no selector of ours is 0007h.
uint16_t ldt_new(machine &m, uint32_t base, uint32_t limit, uint8_t rights,
                 uint8_t extra, bool host_made) {
  for (int i = 1; i < ENTRIES; i++) {
    if (g_ldt[i].used)
      continue;
    g_ldt[i] = {true, host_made, base, limit, rights, extra};
    write_entry(m, i);
    return selector_of(i);
  }
  return 0;
}

const descriptor *ldt_find(uint16_t selector) {
  int i = index_of(selector);
  return i < 0 ? nullptr : &g_ldt[i];
}

void ldt_free(machine &m, uint16_t selector) {
  int i = index_of(selector);
  if (i < 0)
    return;
  g_ldt[i] = descriptor{};
  write_entry(m, i);
}

int ldt_client_count(void) {
  int n = 0;
  for (const descriptor &d : g_ldt)
    n += d.used && !d.host_made;
  return n;
}

// CX descriptors in a row, present data with base and limit 0.
void fn_alloc_descriptors(machine &m) {
  int n = reg16(m, UC_X86_REG_CX);
  const uint8_t data = RIGHTS_PRESENT | RIGHTS_DPL3 | RIGHTS_SEGMENT | 0x02;
  for (int first = 1; n > 0 && first + n <= ENTRIES; first++) {
    int k = 0;
    while (k < n && !g_ldt[first + k].used)
      k++;
    if (k < n) {
      first += k;
      continue;
    }
    for (k = 0; k < n; k++) {
      g_ldt[first + k] = {true, false, 0, 0, data, 0};
      write_entry(m, first + k);
    }
    set_reg16(m, UC_X86_REG_AX, selector_of(first));
    return dpmi_ok(m);
  }
  dpmi_error(m, DPMI_ERR_NO_DESCRIPTORS);
}

void fn_free_descriptor(machine &m) { change_selected(m, free_one); }
void fn_set_base(machine &m) { change_selected(m, set_base); }
void fn_set_limit(machine &m) { change_selected(m, set_limit); }
void fn_set_rights(machine &m) { change_selected(m, set_rights); }

bool client_linear(uint16_t selector, uint32_t offset, uint32_t size,
                   uint32_t *linear) {
  const descriptor *d = ldt_find(selector);
  if (!d || offset > d->limit || size > d->limit - offset + 1)
    return false;
  *linear = d->base + offset;
  return true;
}

}  // namespace dosm
