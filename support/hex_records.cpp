// Intel HEX (record types 00 to 05) and Motorola S-records (S0 to S9, S4
// being reserved) read into a memory image. A line is a start character
// (":", or "S" or "s" and the type digit), pairs of hexadecimal digits of
// either case and a line end (CR LF, LF or CR), with blanks (space, tab
// and the DOS end-of-file mark 1Ah) allowed before and after; lines with
// nothing else on them are passed over. Each record's byte count and
// checksum must be right, each data byte must fall inside the image and on
// an address no other record gave, and the file must end with its end
// record (01, or S7 to S9), after which only blanks may follow, or, for
// S-records, with an S5 or S6 count of its data records.
#include "support/hex_records.h"

#include <string.h>

enum { AT_LINE_START, AT_TYPE, IN_DIGITS, AFTER_DIGITS, STOPPED };

// Intel HEX: the byte count each record type allows (-1: any), by type.
static const signed char intel_lengths[] = {-1, 0, 2, 4, 2, 4};
enum {
  INTEL_DATA,
  INTEL_END,
  INTEL_SEGMENT,
  INTEL_START_SEGMENT,
  INTEL_LINEAR
};

// S-records by type digit: the address bytes (0: reserved) and the kind.
enum { S_HEADER, S_DATA, S_COUNT, S_END, S_RESERVED };
struct s_type {
  uint8_t address_bytes;
  uint8_t kind;
};
static const struct s_type s_types[10] = {
    {2, S_HEADER}, {2, S_DATA},  {3, S_DATA}, {4, S_DATA}, {0, S_RESERVED},
    {2, S_COUNT},  {3, S_COUNT}, {4, S_END},  {3, S_END},  {2, S_END},
};

static const char *const problem_texts[HEX_PROBLEMS] = {
    "",
    "not a record",
    "a character that is no hexadecimal digit",
    "an odd number of hexadecimal digits",
    "longer than any record",
    "shorter than its byte count says",
    "longer than its byte count says",
    "bad checksum",
    "unknown record type %02lx",
    "unknown record type S%lx",
    "a byte count that its record type does not allow",
    "data at %04lx, past the end of the image",
    "data at %04lx, an address given before",
    "a record after the end record",
    "the file ends after this line, without an end record",
    "a record count of %lu, not the number of data records before it",
    "data at %04lx, mixed with data at %lx and above",
};

static const char *const format_names[] = {"", "Intel HEX", "S-record"};

const char *hex_format_name(int format) { return format_names[format]; }

const char *hex_problem_text(int problem) {
  return problem > HEX_OK && problem < HEX_PROBLEMS ? problem_texts[problem]
                                                    : problem_texts[HEX_OK];
}

static int hex_digit(uint8_t c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// Outside records: passed over.
static int is_blank(uint8_t c) { return c == ' ' || c == '\t' || c == 0x1A; }
static int is_line_end(uint8_t c) { return c == '\r' || c == '\n'; }

// Bytes of a record besides those its byte count counts: for Intel HEX the
// count, the two address bytes, the type and the checksum; for S-records
// the count alone (it counts the address, the data and the checksum).
static unsigned frame_bytes(int format) { return format == HEX_INTEL ? 5 : 1; }

// The record's length against its byte count, and its checksum: the sum
// of all its bytes is 00 (Intel HEX) or FFh (S-records) modulo 256.
static int check_frame(int format, const uint8_t *record, unsigned length) {
  if (length < frame_bytes(format))
    return HEX_SHORT;
  unsigned whole = record[0] + frame_bytes(format);
  if (length < whole)
    return HEX_SHORT;
  if (length > whole)
    return HEX_LONG;
  unsigned sum = 0;
  for (unsigned i = 0; i < length; i++)
    sum += record[i];
  return (sum & 0xFF) == (format == HEX_INTEL ? 0u : 0xFFu) ? HEX_OK
                                                            : HEX_CHECKSUM;
}

// What a text editor on Windows writes at the start of a UTF-8 file.
static const uint8_t byte_order_mark[3] = {0xEF, 0xBB, 0xBF};

int hex_format_of(const uint8_t *head, unsigned n, unsigned *text) {
  unsigned i = 0;
  if (n >= sizeof byte_order_mark &&
      memcmp(head, byte_order_mark, sizeof byte_order_mark) == 0)
    i = sizeof byte_order_mark;
  *text = i;
  while (i < n && (is_blank(head[i]) || is_line_end(head[i])))
    i++;
  int format = HEX_NONE;
  if (i < n && head[i] == ':') {
    format = HEX_INTEL;
    i++;
  } else if (i + 1 < n && (head[i] | 0x20) == 's' && head[i + 1] >= '0' &&
             head[i + 1] <= '9') {
    format = HEX_MOTOROLA;
    i += 2;
  }
  unsigned digits = 0;
  for (; i < n && hex_digit(head[i]) >= 0; i++)
    digits++;
  while (i < n && is_blank(head[i]))
    i++;
  return digits >= 2 && (i == n || is_line_end(head[i])) ? format : HEX_NONE;
}

void hex_start(struct hex_reader *r, int format, uint8_t *image, uint32_t size,
               uint32_t alias) {
  memset(r, 0, sizeof *r);
  r->format = format;
  r->image = image;
  r->alias = alias;
  r->size = size < (uint32_t)HEX_IMAGE_MAX ? size : (uint32_t)HEX_IMAGE_MAX;
  r->line = 1;
  r->state = AT_LINE_START;
  r->nibble = -1;
}

static int fail(struct hex_reader *r, int problem, uint32_t value) {
  r->problem = problem;
  r->value = value;
  r->problem_line = r->line;
  r->state = STOPPED;
  return problem;
}

// The problems' values are the file's addresses, lowest and highest the
// image's.
static int store(struct hex_reader *r, uint32_t address, const uint8_t *data,
                 unsigned n) {
  if (n && r->count == 0 && r->alias && address >= r->alias)
    r->offset = r->alias;
  for (unsigned i = 0; i < n; i++) {
    uint32_t a = address + i;
    if (a < r->offset)
      return fail(r, HEX_MIXED, a);
    a -= r->offset;
    if (a >= r->size)
      return fail(r, HEX_PAST_IMAGE, a + r->offset);
    uint8_t bit = (uint8_t)(1u << (a & 7));
    if (r->seen[a >> 3] & bit)
      return fail(r, HEX_TWICE, a + r->offset);
    r->seen[a >> 3] |= bit;
    r->image[a] = data[i];
    if (r->count == 0 || a < r->lowest)
      r->lowest = a;
    if (r->count == 0 || a > r->highest)
      r->highest = a;
    r->count++;
  }
  return HEX_OK;
}

static int intel_record(struct hex_reader *r) {
  const uint8_t *rec = r->record;
  unsigned count = rec[0], type = rec[3];
  const uint8_t *data = rec + 4;
  if (type >= sizeof intel_lengths)
    return fail(r, HEX_UNKNOWN_TYPE, type);
  if (intel_lengths[type] >= 0 && count != (unsigned)intel_lengths[type])
    return fail(r, HEX_TYPE_LENGTH, 0);
  switch (type) {
    case INTEL_DATA:
      return store(r, r->base + ((uint32_t)rec[1] << 8 | rec[2]), data, count);
    case INTEL_END:
      r->ended = 1;
      break;
    case INTEL_SEGMENT:  // a paragraph number
      r->base = ((uint32_t)data[0] << 8 | data[1]) << 4;
      break;
    case INTEL_LINEAR:  // the upper 16 bits of the address
      r->base = ((uint32_t)data[0] << 8 | data[1]) << 16;
      break;
    default:  // a start address: nothing to load
      break;
  }
  return HEX_OK;
}

static int motorola_record(struct hex_reader *r) {
  const struct s_type *t = &s_types[r->type];
  if (t->kind == S_RESERVED)
    return fail(r, HEX_UNKNOWN_S_TYPE, (uint32_t)r->type);
  unsigned count = r->record[0];
  if (count < t->address_bytes + 1u)
    return fail(r, HEX_TYPE_LENGTH, 0);
  unsigned data = count - t->address_bytes - 1;
  uint32_t address = 0;
  for (unsigned i = 1; i <= t->address_bytes; i++)
    address = address << 8 | r->record[i];
  if (data && (t->kind == S_COUNT || t->kind == S_END))
    return fail(r, HEX_TYPE_LENGTH, 0);
  r->counted = t->kind == S_COUNT;
  switch (t->kind) {
    case S_DATA:
      r->data_records++;
      return store(r, address, r->record + 1 + t->address_bytes, data);
    case S_COUNT:
      if (address != r->data_records)
        return fail(r, HEX_COUNT, address);
      break;
    case S_END:
      r->ended = 1;
      break;
    default:  // the header: a name or a comment, nothing to load
      break;
  }
  return HEX_OK;
}

static int end_record(struct hex_reader *r) {
  r->record_line = r->line;
  if (r->nibble >= 0)
    return fail(r, HEX_ODD_DIGITS, 0);
  int p = check_frame(r->format, r->record, r->length);
  if (p != HEX_OK)
    return fail(r, p, 0);
  return r->format == HEX_INTEL ? intel_record(r) : motorola_record(r);
}

static void record_char(struct hex_reader *r, uint8_t c) {
  int line_end = is_line_end(c);
  switch (r->state) {
    case AT_LINE_START:
      if (line_end) {
        r->line++;
      } else if (is_blank(c)) {
        // passed over
      } else if (r->ended) {
        fail(r, HEX_AFTER_END, 0);
      } else if (r->format == HEX_INTEL ? c == ':' : (c | 0x20) == 's') {
        r->state = r->format == HEX_INTEL ? IN_DIGITS : AT_TYPE;
        r->length = 0;
        r->nibble = -1;
      } else {
        fail(r, HEX_NOT_RECORD, 0);
      }
      break;
    case AT_TYPE:
      if (c >= '0' && c <= '9') {
        r->type = c - '0';
        r->state = IN_DIGITS;
      } else {
        fail(r, HEX_NOT_RECORD, 0);
      }
      break;
    case IN_DIGITS:
    case AFTER_DIGITS: {
      if (line_end) {
        if (end_record(r) == HEX_OK) {
          r->line++;
          r->state = AT_LINE_START;
        }
        break;
      }
      if (is_blank(c)) {
        r->state = AFTER_DIGITS;
        break;
      }
      int d = hex_digit(c);
      if (d < 0 || r->state == AFTER_DIGITS) {
        fail(r, HEX_NOT_DIGIT, 0);
      } else if (r->nibble < 0) {
        r->nibble = d;
      } else if (r->length == HEX_RECORD_MAX) {
        fail(r, HEX_TOO_LONG, 0);
      } else {
        r->record[r->length++] = (uint8_t)(r->nibble << 4 | d);
        r->nibble = -1;
      }
      break;
    }
    default:
      break;
  }
}

int hex_feed(struct hex_reader *r, const uint8_t *text, unsigned n) {
  for (unsigned i = 0; i < n && r->problem == HEX_OK; i++) {
    uint8_t c = text[i];
    // The LF of a CR LF ends no line of its own.
    int second_half = c == '\n' && r->after_cr;
    r->after_cr = c == '\r';
    if (!second_half)
      record_char(r, c);
  }
  return r->problem;
}

int hex_finish(struct hex_reader *r) {
  if (r->problem != HEX_OK)
    return r->problem;
  if ((r->state == IN_DIGITS || r->state == AFTER_DIGITS) &&
      end_record(r) != HEX_OK)
    return r->problem;
  if (r->state == AT_TYPE)
    return fail(r, HEX_NOT_RECORD, 0);
  if (!r->ended && !r->counted) {
    r->line = r->record_line;
    return fail(r, HEX_NO_END, 0);
  }
  return HEX_OK;
}
