// An image file into a memory image. The file's head decides how it is
// read: records when its first line is a whole Intel HEX or S-record
// record, its raw bytes otherwise, exactly as a raw image always was read.
// A records file that is wrong anywhere is refused as a whole, naming the
// line; a raw file whose first line looks like a record but is none is
// still read raw, and the user is told so.
#include "support/image_read.h"

#include <stdint.h>
#include <string.h>

#include "support/hex_records.h"

static const char *const format_names[] = {"", "Intel HEX", "S-record"};
static const char *const record_names[] = {"", "an Intel HEX record",
                                           "an S-record"};

// Static, not on the stack: its map of the addresses given takes 2 KB, and
// the 16-bit build's stack is 8 KB.
static struct hex_reader reader;

static void read_raw(FILE *f, const char *name, uint8_t *buf, unsigned len,
                     const uint8_t *head, size_t got) {
  size_t n = got < len ? got : len;
  memcpy(buf, head, n);
  if (got == HEX_HEAD && len > got)
    n += fread(buf + n, 1, len - n, f);
  // "Readed", as both programs have always printed the line (so "Writed"
  // for a save).
  printf("Readed %d bytes of data\n", (int)n);
  // A read that stopped on an error, not at the end of the file, is a
  // failed load however many bytes came before it.
  if (ferror(f))
    printf("Error reading file (%s)!\n", name);
}

static void read_records(FILE *f, const char *name, int format, uint8_t *buf,
                         unsigned len, int fill, uint8_t *head, size_t got) {
  hex_start(&reader, format, buf, len);
  int p = hex_feed(&reader, head, (unsigned)got);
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
  if (p != HEX_OK) {
    memset(buf, fill & 0xFF, len);
    printf("Error in %s file (%s), line %lu: ", format_names[format], name,
           (unsigned long)reader.problem_line);
    printf(hex_problem_text(p), (unsigned long)reader.value);
    printf("!\n");
    return;
  }
  if (reader.count)
    printf("%s file: data from %04lx to %04lx\n", format_names[format],
           (unsigned long)reader.lowest, (unsigned long)reader.highest);
  else
    printf("%s file: no data\n", format_names[format]);
  printf("Readed %d bytes of data\n", (int)reader.count);
}

void read_image(FILE *f, const char *name, void *buf, unsigned len, int fill) {
  uint8_t head[HEX_HEAD];
  size_t got = fread(head, 1, sizeof head, f);
  int problem, looked_like;
  int format = hex_format_of(head, (unsigned)got, &problem, &looked_like);
  if (format != HEX_NONE && !ferror(f)) {
    read_records(f, name, format, (uint8_t *)buf, len, fill, head, got);
    return;
  }
  if (problem != HEX_OK)
    printf("Line 1 is not %s (%s): read as raw binary\n",
           record_names[looked_like], hex_problem_text(problem));
  read_raw(f, name, (uint8_t *)buf, len, head, got);
}
