// Intel HEX and Motorola S-record files read into a memory image: the text
// of a file is fed in pieces of any size, record by record the data bytes
// go to their addresses in the image, and the first thing wrong stops the
// reading with the line it is on. Nothing here reads a file or prints.
#ifndef SUPPORT_HEX_RECORDS_H
#define SUPPORT_HEX_RECORDS_H

#include <stdint.h>

enum hex_format { HEX_NONE, HEX_INTEL, HEX_MOTOROLA };

// What is wrong with a line; some come with a value (hex_reader.value).
enum hex_problem {
  HEX_OK,
  HEX_NOT_RECORD,      // the line does not begin as a record of the format
  HEX_NOT_DIGIT,       // a character that is no hexadecimal digit
  HEX_ODD_DIGITS,      // an odd number of hexadecimal digits
  HEX_TOO_LONG,        // more digits than any record holds
  HEX_SHORT,           // fewer bytes than its byte count says
  HEX_LONG,            // more bytes than its byte count says
  HEX_CHECKSUM,        // the checksum does not match
  HEX_UNKNOWN_TYPE,    // value: the Intel HEX record type
  HEX_UNKNOWN_S_TYPE,  // value: the S-record type digit (S4, reserved)
  HEX_TYPE_LENGTH,     // a byte count that its record type does not allow
  HEX_PAST_IMAGE,      // value: the first address past the image
  HEX_TWICE,           // value: an address that an earlier record gave
  HEX_AFTER_END,       // a record after the end record
  HEX_NO_END,          // the file ends without an end record
  HEX_COUNT,           // value: an S5/S6 record count that differs
  HEX_MIXED,           // value: an address below the alias (hex_start)
  HEX_PROBLEMS
};

// The largest image the overlap check covers: mcsprog's 16 KB. Addresses
// at and above it count as past the image.
enum { HEX_IMAGE_MAX = 16384 };

// The most bytes a record holds: its byte count (up to 255) and the count
// byte itself, and for Intel HEX the address and type bytes.
enum { HEX_RECORD_MAX = 1 + 2 + 1 + 255 + 1 };

// The head of a file that hex_format_of looks at: the longest record line
// and its line end.
enum { HEX_HEAD = 1 + 2 * HEX_RECORD_MAX + 2 };

struct hex_reader {
  int format;
  uint8_t *image;
  uint32_t size;
  uint32_t alias;   // hex_start
  uint32_t offset;  // 0, or the alias when the data lie there
  // Where the reading is: the line (from 1), the state within it, the
  // bytes of the record so far and a digit waiting for its pair.
  uint32_t line;
  uint32_t record_line;  // the line of the last record
  int state;
  int after_cr;
  int type;  // the S-record type digit
  unsigned length;
  int nibble;  // -1: none waiting
  uint8_t record[HEX_RECORD_MAX];
  uint32_t base;  // Intel HEX: segment or linear base address
  int ended;      // the end record was read
  int counted;    // the last record was an S5/S6 count, and it matched
  // What was read: data bytes, data records, the lowest and highest
  // address written.
  uint32_t count;
  uint32_t data_records;
  uint32_t lowest;
  uint32_t highest;
  // The first problem, its value and line.
  int problem;
  uint32_t value;
  uint32_t problem_line;
  uint8_t seen[HEX_IMAGE_MAX / 8];  // the addresses written so far
};

// What a file is, from its head (its first HEX_HEAD bytes in head[0] to
// head[n - 1], all of it when shorter): HEX_INTEL or HEX_MOTOROLA when its
// first line that is not blank starts as a record of the format does (":",
// or "S" or "s" and a digit), then holds hexadecimal digits alone, at least
// a pair, up to blanks and its line end; HEX_NONE otherwise. *text is where
// the text begins: after a UTF-8 byte-order mark, at 0 without one.
int hex_format_of(const uint8_t *head, unsigned n, unsigned *text);

// Starts reading a file of the format into the image, which the caller
// has filled with its fill byte. alias (0: none) is an address where a
// toolchain keeps this memory in its own address space: when the file's
// first data lie there or above, all its data are taken from there as
// address 0, and data below it are refused.
void hex_start(struct hex_reader *r, int format, uint8_t *image, uint32_t size,
               uint32_t alias);
// The next n bytes of the file; returns the problem (HEX_OK: go on). Once
// a problem was found, the rest is not read.
int hex_feed(struct hex_reader *r, const uint8_t *text, unsigned n);
// The end of the file; returns the problem, HEX_OK when the file was whole.
int hex_finish(struct hex_reader *r);

// How a problem is told: a printf format of at most two conversions, the
// value and the reader's offset, both as unsigned long.
const char *hex_problem_text(int problem);
// "Intel HEX" or "S-record", as a file of the format is called.
const char *hex_format_name(int format);

#endif
