// The machine's memory, mapped into unicorn in pieces for the sake of its
// stores. unicorn 2.0.1 keeps no dirty bits: every guest store to RAM goes
// through the check for translated code that the store might overwrite,
// and that check builds a collection of page descriptors on the heap for
// every store whose page has one. Page descriptors come in tables of 1024,
// 4 MB of the emulator's own RAM offsets a table, made as soon as code is
// translated in any page of them. So each piece of guest memory gets a 4 MB
// window of those offsets to itself: RAM blocks lie in the order they were
// mapped, and a gap block after each piece, far outside what the guest can
// address, pushes the next piece into the next window. A store into a piece
// that holds no code then finds no descriptor and costs about half as much;
// stores into pieces that hold code are checked as before, so code written
// by the guest is still found.
#include <sys/mman.h>

#include <set>

#include "tools/dosmachine/board/board.h"

namespace dosm {

namespace {

// The pieces: small enough that a program's code and its stack and data
// fall in different pieces; few enough that mapping them takes
// milliseconds (unicorn maps in quadratic time, and refuses more than
// about 4000 blocks).
const uint32_t PIECE = 0x4000;
// A table of unicorn's page descriptors: 1024 pages of 4 KB.
const uint64_t WINDOW = 0x400000;
// The gap blocks, at physical addresses beyond the 4 GB that a 386
// without paging can reach.
const uint64_t GAP_BASE = 0x1000000000ull;

std::set<uint32_t> g_mapped;     // the pieces, by guest address
uint64_t g_next_gap = GAP_BASE;  // a window apart
void *g_gap_memory;              // behind every gap: never touched by the guest

bool map_gap(machine &m) {
  if (!g_gap_memory) {
    g_gap_memory = mmap(nullptr, WINDOW, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (g_gap_memory == MAP_FAILED) {
      g_gap_memory = nullptr;
      return false;
    }
  }
  uc_err e =
      uc_mem_map_ptr(m.uc, g_next_gap, WINDOW, UC_PROT_NONE, g_gap_memory);
  g_next_gap += WINDOW;
  return e == UC_ERR_OK;
}

}  // namespace

bool memory_map(machine &m, uint32_t base, uint32_t size) {
  uint32_t first = base & ~(PIECE - 1);
  for (uint64_t at = first; at < (uint64_t)base + size; at += PIECE) {
    if (g_mapped.count((uint32_t)at))
      continue;
    if (uc_mem_map(m.uc, at, PIECE, UC_PROT_ALL) != UC_ERR_OK || !map_gap(m))
      return false;
    g_mapped.insert((uint32_t)at);
  }
  return true;
}

}  // namespace dosm
