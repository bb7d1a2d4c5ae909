// The one generator of the images the tests and benchmarks give the chips
// and put in the programs' files: bytes of every value, different for each
// seed and in each 4 KB block (so that no block of a memory reads as
// another, as an address line lost would make it), with erased bytes
// (0xFF) among them or none at all.
#ifndef TESTS_UTIL_PATTERN_H
#define TESTS_UTIL_PATTERN_H

#include <stddef.h>

#include <string>

namespace pattern {

// size bytes from byte i = 0. Erased ones come two in a row, so that a
// flash of 16-bit words gets erased words and half-erased ones; without
// them the byte values are taken modulo 255, which leaves out 0xFF alone.
inline std::string bytes(size_t size, unsigned seed, bool with_erased) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; i++) {
    unsigned v = (unsigned)(i * 31 + (i >> 12) * 101 + seed * 17);
    unsigned run = (unsigned)((i * 7 + seed) % 11);
    if (!with_erased)
      s[i] = (char)(v % 255);
    else
      s[i] = run == 0 || run == 7 ? '\xff' : (char)(v & 0xFF);
  }
  return s;
}

// size bytes with erased ones now and then; any 512 of them in one 4 KB
// block hold bytes of every value, 0x0D, 0x0A and 0x1A among them.
inline std::string with_erased(size_t size, unsigned seed) {
  return bytes(size, seed, true);
}

// size bytes none of which is 0xFF: every byte of them is one that a write
// to the chip must program, and one that a fill with 0xFF cannot pass for.
inline std::string unerased(size_t size, unsigned seed) {
  return bytes(size, seed, false);
}

}  // namespace pattern

#endif
