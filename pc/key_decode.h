// Terminal key sequences as PC keys: 256 + the scan code the BIOS gives.
#ifndef PC_KEY_DECODE_H
#define PC_KEY_DECODE_H

#include <stddef.h>

namespace pc {

// seq holds the bytes after ESC ("[A", "OP", "[15~", "[1;5C"). Returns the
// scan code of the key; 0 when the sequence is complete but names no PC
// key; -1 when more bytes are needed.
int decode_escape(const char *seq, size_t len);

}  // namespace pc

#endif
