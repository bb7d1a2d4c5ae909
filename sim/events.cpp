// The reports of the virtual card and chips: counted by kind, the last one
// kept for tests, each passed on to the sink the machine set; and the
// operations they are counted against.
#include "sim/events.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace sim {
namespace {

int g_counts[EV_KINDS];
char g_last[320];
event_sink g_sink;
uint64_t (*g_clock)(void);

// Operations by name; a command has a handful of kinds.
enum { OPERATION_KINDS = 16 };
struct operation_tally {
  const char *name;
  int count;
};
operation_tally g_operations[OPERATION_KINDS];

}  // namespace

void chip_report(event_kind kind, const char *chip, const char *operation,
                 const char *rule, const char *fmt, va_list ap) {
  char text[256];
  vsnprintf(text, sizeof text, fmt, ap);
  if (chip)
    snprintf(g_last, sizeof g_last, "%.40s: %s", chip, text);
  else
    snprintf(g_last, sizeof g_last, "%s", text);
  ++g_counts[kind];
  if (g_sink) {
    event e = {kind, chip, rule, operation, fmt, text, g_clock ? g_clock() : 0};
    g_sink(e);
  }
}

void report(event_kind kind, const char *rule, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  chip_report(kind, nullptr, nullptr, rule, fmt, ap);
  va_end(ap);
}

void operation_done(const char *operation) {
  for (operation_tally &t : g_operations) {
    if (!t.name || strcmp(t.name, operation) == 0) {
      t.name = operation;
      t.count++;
      return;
    }
  }
}

int operation_count(const char *operation) {
  for (const operation_tally &t : g_operations)
    if (t.name && strcmp(t.name, operation) == 0)
      return t.count;
  return 0;
}

void clear_operations(void) {
  for (operation_tally &t : g_operations)
    t = operation_tally();
}

void set_event_sink(event_sink sink) { g_sink = sink; }
void set_event_clock(uint64_t (*now_ns)(void)) { g_clock = now_ns; }
int event_count(event_kind kind) { return g_counts[kind]; }
const char *last_event(void) { return g_last; }

void clear_events(void) {
  for (int &c : g_counts)
    c = 0;
  g_last[0] = 0;
  clear_operations();
}

const char *event_kind_name(event_kind kind) {
  static const char *const names[EV_KINDS] = {
      "protocol error", "DAMAGE", "card fault", "warning", "host stall"};
  return names[kind];
}

}  // namespace sim
