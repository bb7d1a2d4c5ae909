// Escape sequences of xterm-like terminals and the Linux console, mapped to
// the PC scan codes of the same keys.
#include "pc/key_decode.h"

#include <string.h>

namespace pc {
namespace {

struct letter_key {
  char letter;  // final byte of ESC [ x or ESC O x
  int scan;
};

// ESC [ A ... and ESC O A ...; modifiers ("1;5A") are dropped.
const letter_key kLetterKeys[] = {
    {'A', 72},  // Up
    {'B', 80},  // Down
    {'C', 77},  // Right
    {'D', 75},  // Left
    {'H', 71},  // Home
    {'F', 79},  // End
    {'P', 59},  // F1
    {'Q', 60},  // F2
    {'R', 61},  // F3
    {'S', 62},  // F4
};

struct tilde_key {
  int number;  // ESC [ n ~
  int scan;
};

const tilde_key kTildeKeys[] = {
    {1, 71},   {7, 71},                        // Home
    {4, 79},   {8, 79},                        // End
    {2, 82},                                   // Ins
    {3, 83},                                   // Del
    {5, 73},                                   // PgUp
    {6, 81},                                   // PgDn
    {11, 59},  {12, 60},  {13, 61}, {14, 62},  // F1-F4 (rxvt)
    {15, 63},  {17, 64},  {18, 65}, {19, 66},  // F5-F8
    {20, 67},  {21, 68},                       // F9, F10
    {23, 133}, {24, 134},                      // F11, F12
};

// Linux console F1-F5: ESC [ [ A ... E.
const int kConsoleF[5] = {59, 60, 61, 62, 63};

int letter_scan(char c) {
  for (const letter_key &k : kLetterKeys)
    if (k.letter == c)
      return k.scan;
  return 0;
}

}  // namespace

int decode_escape(const char *seq, size_t len) {
  if (len == 0)
    return -1;
  if (seq[0] == 'O') {
    if (len < 2)
      return -1;
    return letter_scan(seq[1]);
  }
  if (seq[0] != '[')
    return 0;
  if (len < 2)
    return -1;
  if (seq[1] == '[') {
    if (len < 3)
      return -1;
    return (seq[2] >= 'A' && seq[2] <= 'E') ? kConsoleF[seq[2] - 'A'] : 0;
  }
  // Parameters and intermediates until the final byte 0x40-0x7E.
  size_t i = 1;
  while (i < len && !(seq[i] >= 0x40 && seq[i] <= 0x7E))
    ++i;
  if (i == len)
    return len > 16 ? 0 : -1;
  char final = seq[i];
  if (final != '~')
    return letter_scan(final);
  int number = 0;
  for (size_t j = 1; j < i && seq[j] >= '0' && seq[j] <= '9'; ++j)
    number = number * 10 + (seq[j] - '0');
  for (const tilde_key &k : kTildeKeys)
    if (k.number == number)
      return k.scan;
  return 0;
}

}  // namespace pc
