// The reports of the virtual card and chips: counted by kind, the last one
// kept for tests, each passed on to the sink the machine set.
#include "sim/events.h"

#include <stdarg.h>
#include <stdio.h>

namespace sim {
namespace {

int g_counts[EV_KINDS];
char g_last[256];
event_sink g_sink;

}  // namespace

void report(event_kind kind, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(g_last, sizeof g_last, fmt, ap);
  va_end(ap);
  ++g_counts[kind];
  if (g_sink)
    g_sink(kind, g_last);
}

void set_event_sink(event_sink sink) { g_sink = sink; }
int event_count(event_kind kind) { return g_counts[kind]; }
const char *last_event(void) { return g_last; }

void clear_events(void) {
  for (int &c : g_counts)
    c = 0;
  g_last[0] = 0;
}

const char *event_kind_name(event_kind kind) {
  static const char *const names[EV_KINDS] = {"protocol error", "DAMAGE",
                                              "card fault", "warning"};
  return names[kind];
}

}  // namespace sim
