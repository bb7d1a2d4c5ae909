// Reports gathered by where they are made (their wording) and by the
// operation they were made in: the first one's text and time, and how many
// there were.
#include "sim/report_log.h"

#include <stdio.h>
#include <string.h>

#include "sim/message_lines.h"

namespace sim {
namespace {

enum { ENTRIES = 64, TEXT = 256 };

struct entry {
  event_kind kind;
  const char *source;
  const char *rule;
  const char *operation;
  const char *format;
  char text[TEXT];
  uint64_t first_ns;
  int count;
};

const char *g_program = "";
FILE *g_out;  // the log file, or null for standard error
entry g_entries[ENTRIES];
int g_used;
int g_dropped;  // reports beyond the table's kinds

FILE *out(void) { return g_out ? g_out : stderr; }

// Reports of one wording made in operations of two kinds (a lock bit 1 and
// a lock bit 2 write) are counted apart, each against its own kind.
bool same_operation(const char *a, const char *b) {
  return a == b || (a && b && strcmp(a, b) == 0);
}

// "code byte write" -> "code byte writes"; "read code data" stays.
void plural(char *text, size_t size, const char *name, int n) {
  size_t len = strlen(name);
  bool mass = len >= 4 && strcmp(name + len - 4, "data") == 0;
  snprintf(text, size, "%s%s", name, n == 1 || mass ? "" : "s");
}

void write_entry(const entry &e) {
  char when[48], tally[160] = "";
  double first_s = (double)e.first_ns / 1e9;
  int ops = e.operation ? operation_count(e.operation) : 0;
  if (ops > 0) {
    char name[80];
    plural(name, sizeof name, e.operation, ops);
    snprintf(tally, sizeof tally, ": %d of %d %s", e.count, ops, name);
  } else if (e.count > 1) {
    snprintf(tally, sizeof tally, ": %d times", e.count);
  }
  snprintf(when, sizeof when, "%sat %.6f s", e.count > 1 ? "first " : "",
           first_s);
  char head[TEXT + 160], counted[TEXT];
  snprintf(head, sizeof head, "%s: virtual card: %s: %s%s%s", g_program,
           event_kind_name(e.kind), e.source ? e.source : "",
           e.source ? ": " : "", e.text);
  snprintf(counted, sizeof counted, "(%s%s, %s)", e.rule ? e.rule : "", tally,
           when);
  // A host stall's report is read as a paragraph wherever it goes; the
  // others are one line each in a file, as tools read them.
  if (e.kind == EV_HOST_STALL) {
    write_paragraph(out(), head, counted);
  } else {
    char line[sizeof head + sizeof counted + 1];
    snprintf(line, sizeof line, "%s %s", head, counted);
    write_message(out(), line);
  }
}

}  // namespace

void report_log_open(const char *program, FILE *log) {
  g_program = program;
  g_used = g_dropped = 0;
  clear_operations();
  g_out = log;
}

void report_log_event(const event &e) {
  for (int i = 0; i < g_used; i++) {
    entry &x = g_entries[i];
    if (x.kind == e.kind && x.format == e.format && x.source == e.source &&
        same_operation(x.operation, e.operation)) {
      x.count++;
      return;
    }
  }
  if (g_used == ENTRIES) {
    g_dropped++;
    return;
  }
  entry &x = g_entries[g_used++];
  x.kind = e.kind;
  x.source = e.source;
  x.rule = e.rule;
  x.operation = e.operation;
  x.format = e.format;
  snprintf(x.text, sizeof x.text, "%s", e.text);
  x.first_ns = e.time_ns;
  x.count = 1;
}

void report_log_flush(void) {
  for (int i = 0; i < g_used; i++)
    write_entry(g_entries[i]);
  if (g_dropped)
    fprintf(out(), "%s: virtual card: %d more reports of other kinds\n",
            g_program, g_dropped);
  g_used = g_dropped = 0;
  clear_operations();
  fflush(out());
}

void report_log_close(void) {
  report_log_flush();
  g_out = nullptr;
}

bool report_log_first_line(const char *line, size_t length) {
  size_t name = 0;
  while (name < length && ((line[name] >= 'a' && line[name] <= 'z') ||
                           (line[name] >= '0' && line[name] <= '9')))
    name++;
  // What follows the name in every line that write_entry and
  // report_log_flush write.
  const char card[] = ": virtual card: ";
  return name > 0 && length >= name + sizeof card - 1 &&
         memcmp(line + name, card, sizeof card - 1) == 0;
}

}  // namespace sim
