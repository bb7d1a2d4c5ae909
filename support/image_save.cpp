// A memory image as a save's content. Records are formatted a line at a
// time as the platform asks for the content, so that no more than one line
// is held: the 16-bit build has no room for a second copy of an image, let
// alone for its text.
#include "support/image_save.h"

#include <stdint.h>
#include <string.h>

#include "support/hex_records.h"

// Names whose ending says records. A name holds printable characters only
// (the name prompt and the command line take no other), so that setting
// bit 5 folds exactly its capital letters: DOS's 8.3 names are upper case.
struct record_ending {
  char text[6];
  uint8_t format;
};
static const struct record_ending record_endings[] = {
    {".hex", HEX_INTEL},    {".ihx", HEX_INTEL},    {".srec", HEX_MOTOROLA},
    {".s19", HEX_MOTOROLA}, {".s28", HEX_MOTOROLA}, {".s37", HEX_MOTOROLA},
    {".mot", HEX_MOTOROLA},
};

static bool ends_in(const char *name, size_t n, const char *ending) {
  size_t e = strlen(ending);
  if (n < e)
    return false;
  for (size_t i = 0; i < e; i++)
    if ((name[n - e + i] | 0x20) != ending[i])
      return false;
  return true;
}

int save_format(const char *name) {
  FILE *f =
      plat_file_kind(name) == PLAT_FILE_REGULAR ? plat_fopen(name, "rb") : NULL;
  if (f) {
    uint8_t head[HEX_HEAD];
    size_t got = fread(head, 1, sizeof head, f);
    fclose(f);
    unsigned text;
    int format = hex_format_of(head, (unsigned)got, &text);
    if (format != HEX_NONE)
      return format;
  }
  size_t n = strlen(name);
  for (size_t i = 0; i < sizeof record_endings / sizeof record_endings[0]; i++)
    if (ends_in(name, n, record_endings[i].text))
      return record_endings[i].format;
  return HEX_NONE;
}

static const unsigned LINE_DATA = 16;  // data bytes a record

// Where the records content stands: the line formatted last and how much
// of it was handed out. Addresses have 16 bits: no address records.
static struct {
  const uint8_t *image;
  unsigned size;
  int format;
  const char *line_end;
  unsigned next;  // the address of the next data record
  bool headed;    // S-records: the S0 header was formatted
  bool ended;     // the end record was formatted
  // The start, the record's bytes and checksum as hexadecimal digits, the
  // line end.
  char line[2 + 2 * (4 + LINE_DATA + 1) + 2];
  unsigned length;  // of the line
  unsigned at;      // of the line, handed out
  unsigned data;    // image bytes in the line
  unsigned sum;     // of the line's record bytes so far
} writer;

static void rewind_writer(void) {
  writer.next = writer.length = writer.at = 0;
  writer.headed = writer.ended = false;
}

// A byte of the record as two hexadecimal digits, summed for its checksum.
static char *put_byte(char *to, unsigned v) {
  static const char digits[] = "0123456789ABCDEF";
  writer.sum += v;
  to[0] = digits[v >> 4 & 15];
  to[1] = digits[v & 15];
  return to + 2;
}

// The next line into writer.line; false after the end record. Intel HEX:
// type 00 records, then 01. S-records: an S0 header without text, which
// srecord's tools want to see, S1 records, then S9.
static bool next_line(void) {
  if (writer.ended)
    return false;
  bool intel = writer.format == HEX_INTEL;
  unsigned address = writer.next, left = writer.size - address;
  unsigned data = left < LINE_DATA ? left : LINE_DATA;
  bool header = !intel && !writer.headed;
  if (header) {
    writer.headed = true;
    data = 0;
  } else {
    writer.ended = !data;
  }
  if (!data)
    address = 0;
  char *p = writer.line;
  if (intel) {
    *p++ = ':';
  } else {
    *p++ = 'S';
    *p++ = header ? '0' : data ? '1' : '9';
  }
  // The byte count (for S-records it counts the address and the checksum
  // too), the address, the Intel HEX type, the data, the checksum: the
  // bytes sum to 00 with it (Intel HEX), to FFh (S-records).
  writer.sum = 0;
  p = put_byte(p, data + (intel ? 0 : 3));
  p = put_byte(p, address >> 8);
  p = put_byte(p, address & 0xFF);
  if (intel)
    p = put_byte(p, !data);
  for (unsigned i = 0; i < data; i++)
    p = put_byte(p, writer.image[address + i]);
  p = put_byte(p, (intel ? 0u - writer.sum : ~writer.sum) & 0xFF);
  for (const char *e = writer.line_end; *e;)
    *p++ = *e++;
  writer.length = (unsigned)(p - writer.line);
  writer.at = 0;
  writer.data = data;
  writer.next += data;
  return true;
}

// Up to room bytes of the content from where it stands into to (nowhere
// when to is NULL); returns how many there were.
static unsigned long hand_out(char *to, unsigned long room) {
  unsigned long n = 0;
  while (n < room && (writer.at < writer.length || next_line())) {
    unsigned k = writer.length - writer.at;
    if (k > room - n)
      k = (unsigned)(room - n);
    if (to)
      memcpy(to + n, writer.line + writer.at, k);
    writer.at += k;
    n += k;
  }
  return n;
}

// The platform asks for the pieces in order from 0.
static unsigned records_piece(const void *ctx, unsigned long at, char *to,
                              unsigned room) {
  (void)ctx;
  if (!at)
    rewind_writer();
  return (unsigned)hand_out(to, room);
}

static unsigned image_piece(const void *ctx, unsigned long at, char *to,
                            unsigned room) {
  memcpy(to, (const char *)ctx + at, room);
  return room;
}

void save_content(struct plat_content *content, int format, const void *buf,
                  unsigned len) {
  content->size = len;
  content->piece = image_piece;
  content->ctx = buf;
  if (format == HEX_NONE)
    return;
  writer.image = (const uint8_t *)buf;
  writer.size = len;
  writer.format = format;
  writer.line_end = plat_line_end();
  rewind_writer();
  content->size = hand_out(NULL, (unsigned long)-1);
  content->piece = records_piece;
}

unsigned long saved_data(int format, unsigned long written) {
  if (format == HEX_NONE)
    return written;
  rewind_writer();
  unsigned long data = 0, end = 0;
  while (next_line() && (end += writer.length) <= written)
    data += writer.data;
  return data;
}
