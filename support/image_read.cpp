// An image file into a memory image. The file's head decides how it is
// read: records when its first line that is not blank starts as an Intel
// HEX or S-record record does, its raw bytes otherwise, exactly as a raw
// image always was read. A records file that is wrong anywhere is refused
// as a whole, naming the line; a raw file that is text all through is
// still read raw, and the user is told that it held no records.
#include "support/image_read.h"

#include <stdint.h>
#include <string.h>

#include "support/hex_records.h"

// Static, not on the stack: its map of the addresses given takes 2 KB, and
// the 16-bit build's stack is 8 KB.
static struct hex_reader reader;

// Printable ASCII and the control characters of a text file (tab, line
// ends, the DOS end-of-file mark).
static bool is_text(const uint8_t *b, size_t n) {
  for (size_t i = 0; i < n; i++)
    if ((b[i] < ' ' || b[i] > '~') && b[i] != '\t' && b[i] != '\n' &&
        b[i] != '\r' && b[i] != 0x1A)
      return false;
  return true;
}

static void read_raw(FILE *f, const char *name, uint8_t *buf, unsigned len,
                     const uint8_t *head, size_t got, unsigned text) {
  size_t n = got < len ? got : len;
  memcpy(buf, head, n);
  if (got == HEX_HEAD && len > got)
    n += fread(buf + n, 1, len - n, f);
  if (n > text && is_text(buf + text, n - text))
    printf("The file is text, but holds no records: read as raw binary\n");
  // "Readed", as both programs have always printed the line (so "Writed"
  // for a save).
  printf("Readed %d bytes of data\n", (int)n);
  // A read that stopped on an error, not at the end of the file, is a
  // failed load however many bytes came before it.
  if (ferror(f))
    printf("Error reading file (%s)!\n", name);
}

static void read_records(FILE *f, const char *name, int format, uint8_t *buf,
                         unsigned len, int fill, uint32_t alias, uint8_t *head,
                         size_t got, unsigned text) {
  hex_start(&reader, format, buf, len, alias);
  int p = hex_feed(&reader, head + text, (unsigned)(got - text));
  while (p == HEX_OK && got == HEX_HEAD) {
    got = fread(head, 1, HEX_HEAD, f);
    p = hex_feed(&reader, head, (unsigned)got);
  }
  if (ferror(f)) {
    memset(buf, fill & 0xFF, len);
    printf("Error reading file (%s)!\n", name);
    return;
  }
  if (p == HEX_OK)
    p = hex_finish(&reader);
  const char *format_name = hex_format_name(format);
  if (p != HEX_OK) {
    memset(buf, fill & 0xFF, len);
    // The problem on a line of its own: with the name before it the line
    // would not fit the screen.
    printf("Error in %s file (%s), line %lu:\n", format_name, name,
           (unsigned long)reader.problem_line);
    printf(hex_problem_text(p), (unsigned long)reader.value,
           (unsigned long)reader.offset);
    printf("!\n");
    return;
  }
  if (!reader.count)
    printf("%s file: no data\n", format_name);
  else
    say_records(format, reader.lowest, reader.highest, reader.offset);
  printf("Readed %d bytes of data\n", (int)reader.count);
}

void say_records(int format, unsigned long lowest, unsigned long highest,
                 unsigned long offset) {
  printf("%s file: data from %04lx to %04lx", hex_format_name(format), lowest,
         highest);
  if (offset)
    printf(", at %lx to %lx in the file", lowest + offset, highest + offset);
  printf("\n");
}

void read_image(FILE *f, const char *name, void *buf, unsigned len, int fill,
                unsigned long alias) {
  uint8_t head[HEX_HEAD];
  size_t got = fread(head, 1, sizeof head, f);
  unsigned text;
  int format = hex_format_of(head, (unsigned)got, &text);
  if (format != HEX_NONE && !ferror(f))
    read_records(f, name, format, (uint8_t *)buf, len, fill, (uint32_t)alias,
                 head, got, text);
  else
    read_raw(f, name, (uint8_t *)buf, len, head, got, text);
}
