// Memory for the client: linear blocks from the pool above the HMA
// (functions 0501h, 0502h), page-aligned and mapped into the machine when
// first given (what was never given is not there), and DOS memory in
// conventional memory with a selector over it (0100h, 0101h). The host counts
// what is still given out when the client ends.
#include <map>

#include "platform/dos/dos_services.h"
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/dos/services.h"
#include "tools/dosmachine/dpmi/dpmi_host.h"

namespace dosm {

namespace {

const uint32_t PAGE = 0x1000;
const uint8_t DATA_RIGHTS = 0xF2;  // present, level 3, data, writable

struct dos_block {
  uint16_t segment, paragraphs;
};

std::map<uint32_t, uint32_t> g_blocks;  // linear address -> size
std::map<uint16_t, dos_block> g_dos;    // selector -> its DOS block

uint32_t round_up(uint32_t n) { return (n + PAGE - 1) & ~(PAGE - 1); }

// First fit between the blocks given out.
uint32_t find_room(uint32_t size) {
  uint32_t at = POOL_BASE;
  for (const auto &b : g_blocks) {
    if (b.first - at >= size)
      break;
    at = b.first + round_up(b.second);
  }
  return POOL_END - at >= size ? at : 0;
}

}  // namespace

// The handle of a block is its linear address.
void fn_alloc_memory(machine &m) {
  uint32_t size =
      (uint32_t)reg16(m, UC_X86_REG_BX) << 16 | reg16(m, UC_X86_REG_CX);
  if (size == 0)
    return dpmi_error(m, DPMI_ERR_INVALID_VALUE);
  uint32_t at = size > POOL_END - POOL_BASE ? 0 : find_room(round_up(size));
  if (!at || !memory_map(m, at, size))
    return dpmi_error(m, DPMI_ERR_NO_LINEAR_MEMORY);
  g_blocks[at] = size;
  set_reg16(m, UC_X86_REG_BX, (uint16_t)(at >> 16));
  set_reg16(m, UC_X86_REG_CX, (uint16_t)at);
  set_reg16(m, UC_X86_REG_SI, (uint16_t)(at >> 16));
  set_reg16(m, UC_X86_REG_DI, (uint16_t)at);
  dpmi_ok(m);
}

void fn_free_memory(machine &m) {
  uint32_t handle =
      (uint32_t)reg16(m, UC_X86_REG_SI) << 16 | reg16(m, UC_X86_REG_DI);
  if (!g_blocks.erase(handle))
    return dpmi_error(m, DPMI_ERR_INVALID_HANDLE);
  dpmi_ok(m);
}

// One selector over the block; blocks beyond 64 KB, which need a row of
// them, are not asked for by our client.
void fn_alloc_dos(machine &m) {
  uint16_t paragraphs = reg16(m, UC_X86_REG_BX);
  if (paragraphs == 0 || paragraphs > 0x1000)
    return dpmi_error(m, DPMI_ERR_INVALID_VALUE);
  uint16_t segment, largest;
  if (!dos_allocate(m, paragraphs, &segment, &largest)) {
    set_reg16(m, UC_X86_REG_BX, largest);
    return dpmi_error(m, DOS_ERR_NO_MEMORY);
  }
  uint16_t selector = ldt_new(m, (uint32_t)segment << 4, paragraphs * 16u - 1,
                              DATA_RIGHTS, 0, true);
  if (!selector) {
    dos_free(m, segment);
    return dpmi_error(m, DPMI_ERR_NO_DESCRIPTORS);
  }
  g_dos[selector] = {segment, paragraphs};
  set_reg16(m, UC_X86_REG_AX, segment);
  set_reg16(m, UC_X86_REG_DX, selector);
  dpmi_ok(m);
}

void fn_free_dos(machine &m) {
  uint16_t selector = reg16(m, UC_X86_REG_DX);
  auto b = g_dos.find(selector);
  if (b == g_dos.end())
    return dpmi_error(m, DPMI_ERR_INVALID_SELECTOR);
  dos_free(m, b->second.segment);
  ldt_free(m, selector);
  g_dos.erase(b);
  dpmi_ok(m);
}

int memory_block_count(void) { return (int)g_blocks.size(); }
int dos_block_count(void) { return (int)g_dos.size(); }

}  // namespace dosm
