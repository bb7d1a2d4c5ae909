// The fault list: names, some with a number after a colon.
#include "pc/faults.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sim/card.h"

namespace pc {
namespace {

enum fault_kind { BUSY, STUCK_LOW, STUCK_HIGH, BAD_CELL, FLAKY_CARD };

struct fault_name {
  const char *name;
  fault_kind kind;
  bool number;  // takes ":N"
};

const fault_name kFaults[] = {
    {"busy", BUSY, false},
    {"stuck-low", STUCK_LOW, true},
    {"stuck-high", STUCK_HIGH, true},
    {"bad-cell", BAD_CELL, true},
    {"flaky-card", FLAKY_CARD, true},
};

// A number as the list writes it: decimal digits, or 0x and hexadecimal
// digits, and nothing else (strtol would also take a sign, leading white
// space and octal).
bool number_of(const char *text, long *n) {
  bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char *digits = hex ? text + 2 : text;
  size_t len = strspn(digits, hex ? "0123456789abcdefABCDEF" : "0123456789");
  if (len == 0 || digits[len] || len > 9)
    return false;
  *n = strtol(digits, nullptr, hex ? 16 : 10);
  return true;
}

bool refuse(char *error, size_t size, const char *item) {
  snprintf(error, size,
           "ALL03_FAULT=...%s...: not understood (use busy, stuck-low:PIN, "
           "stuck-high:PIN, bad-cell:ADDR, flaky-card:N)",
           item);
  return false;
}

// One item of the list, in item (NUL-terminated).
bool apply(const char *item, faults *f, char *error, size_t size) {
  const char *colon = strchr(item, ':');
  size_t name_len = colon ? (size_t)(colon - item) : strlen(item);
  for (const fault_name &k : kFaults) {
    if (strlen(k.name) != name_len || strncmp(k.name, item, name_len) != 0)
      continue;
    if (k.number != (colon != nullptr))
      return refuse(error, size, item);
    long n = 0;
    if (colon && !number_of(colon + 1, &n))
      return refuse(error, size, item);
    switch (k.kind) {
      case BUSY:
        f->busy = true;
        return true;
      case STUCK_LOW:
      case STUCK_HIGH:
        if (n < 1 || n > sim::SOCKET_PINS)
          return refuse(error, size, item);
        (k.kind == STUCK_LOW ? f->stuck_low : f->stuck_high) |= 1ull << (n - 1);
        return true;
      case BAD_CELL:
        f->bad_cell = n;
        return true;
      case FLAKY_CARD:
        f->flaky_after = n;
        return true;
    }
  }
  return refuse(error, size, item);
}

}  // namespace

bool parse_faults(const char *text, faults *f, char *error, size_t size) {
  *f = faults();
  f->bad_cell = -1;
  f->flaky_after = -1;
  if (!text)
    return true;
  char item[64];
  const char *p = text;
  for (;;) {
    const char *comma = strchr(p, ',');
    size_t len = comma ? (size_t)(comma - p) : strlen(p);
    if (len == 0 || len >= sizeof item)
      return refuse(error, size, len ? "" : "(an empty item)");
    memcpy(item, p, len);
    item[len] = 0;
    if (!apply(item, f, error, size))
      return false;
    if (!comma)
      return (f->stuck_low & f->stuck_high) == 0 ||
             refuse(error, size, "a pin stuck both low and high");
    p = comma + 1;
  }
}

}  // namespace pc
