// DOS memory blocks, INT 21h services 48h (allocate), 49h (free) and 4Ah
// (resize), in conventional memory up to 640 KB. As in DOS each block has
// a paragraph of its own in front (its MCB, not written here), and the
// program starts with the block its .EXE header asked for; the
// environment block lies below it.
#include <algorithm>
#include <vector>

#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/dos/services.h"

namespace dosm {

namespace {

struct block {
  uint16_t segment, paragraphs;
};

std::vector<block> g_blocks;  // by segment
bool g_ready;

void start(machine &m) {
  if (g_ready)
    return;
  g_ready = true;
  g_blocks.push_back(
      {m.at.env_seg, (uint16_t)(m.at.psp_seg - 1 - m.at.env_seg)});
  g_blocks.push_back({m.at.psp_seg, m.at.block_paras});
}

std::vector<block>::iterator find(uint16_t segment) {
  return std::find_if(
      g_blocks.begin(), g_blocks.end(),
      [segment](const block &b) { return b.segment == segment; });
}

// Paragraphs a block at segment can grow to before the next one's MCB.
uint16_t room_at(size_t i) {
  uint16_t end = i + 1 < g_blocks.size()
                     ? (uint16_t)(g_blocks[i + 1].segment - 1)
                     : MEMORY_TOP;
  return (uint16_t)(end - g_blocks[i].segment);
}

}  // namespace

bool dos_allocate(machine &m, uint16_t paragraphs, uint16_t *segment,
                  uint16_t *largest) {
  start(m);
  *largest = 0;
  for (size_t i = 0; i < g_blocks.size(); i++) {
    uint16_t gap_mcb = (uint16_t)(g_blocks[i].segment + g_blocks[i].paragraphs);
    uint16_t end = i + 1 < g_blocks.size()
                       ? (uint16_t)(g_blocks[i + 1].segment - 1)
                       : MEMORY_TOP;
    if (end <= gap_mcb + 1)
      continue;
    uint16_t room = (uint16_t)(end - gap_mcb - 1);
    if (room >= paragraphs) {
      *segment = (uint16_t)(gap_mcb + 1);
      g_blocks.insert(g_blocks.begin() + (long)i + 1, {*segment, paragraphs});
      return true;
    }
    *largest = std::max(*largest, room);
  }
  return false;
}

bool dos_free(machine &m, uint16_t segment) {
  start(m);
  auto b = find(segment);
  if (b == g_blocks.end())
    return false;
  g_blocks.erase(b);
  return true;
}

bool dos_block_size(machine &m, uint16_t segment, uint16_t *paragraphs) {
  start(m);
  auto b = find(segment);
  if (b == g_blocks.end())
    return false;
  *paragraphs = b->paragraphs;
  return true;
}

void dos_memory(machine &m) {
  start(m);
  uint16_t ah = reg16(m, UC_X86_REG_AX) >> 8;
  uint16_t bx = reg16(m, UC_X86_REG_BX), es = reg16(m, UC_X86_REG_ES);
  if (ah == DOS_ALLOCATE) {
    uint16_t segment, largest;
    if (!dos_allocate(m, bx, &segment, &largest)) {
      set_reg16(m, UC_X86_REG_BX, largest);
      return dos_error(m, DOS_ERR_NO_MEMORY);
    }
    set_reg16(m, UC_X86_REG_AX, segment);
  } else if (ah == DOS_FREE_MEMORY) {
    if (!dos_free(m, es))
      return dos_error(m, DOS_ERR_BAD_BLOCK);
  } else {
    auto b = find(es);
    if (b == g_blocks.end())
      return dos_error(m, DOS_ERR_BAD_BLOCK);
    uint16_t room = room_at((size_t)(b - g_blocks.begin()));
    if (bx > room) {
      set_reg16(m, UC_X86_REG_BX, room);
      return dos_error(m, DOS_ERR_NO_MEMORY);
    }
    b->paragraphs = bx;
  }
  set_carry(m, false);
}

}  // namespace dosm
