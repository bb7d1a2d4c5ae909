// Messages cut at blanks into lines of the screen.
#include "sim/message_lines.h"

#include <stdarg.h>
#include <string.h>
#include <unistd.h>

namespace sim {
namespace {

// Writes text in lines of at most MESSAGE_COLUMNS, cut at its blanks (a
// word longer than a line stays whole), the lines after the first
// indented; leaves the last line open and gives the room left on it.
int write_lines(FILE *out, const char *text) {
  const char *p = text;
  int room = MESSAGE_COLUMNS;
  while (strlen(p) > (size_t)room) {
    const char *cut = p + room;
    while (cut > p && *cut != ' ')
      cut--;
    if (cut == p)
      cut = strchr(p + room, ' ');
    if (!cut)
      break;
    fprintf(out, "%.*s\n%*s", (int)(cut - p), p, MESSAGE_INDENT, "");
    p = cut + 1;
    room = MESSAGE_COLUMNS - MESSAGE_INDENT;
  }
  fputs(p, out);
  return room - (int)strlen(p);
}

}  // namespace

void write_message(FILE *out, const char *text) {
  if (isatty(fileno(out)))
    write_lines(out, text);
  else
    fputs(text, out);
  fputc('\n', out);
  fflush(out);
}

void print_message(FILE *out, const char *format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  write_message(out, text);
}

void write_paragraph(FILE *out, const char *text, const char *tail) {
  int room = write_lines(out, text);
  bool fits = (int)strlen(tail) + 1 <= room;
  fprintf(out, "%s%*s%s\n", fits ? " " : "\n", fits ? 0 : MESSAGE_INDENT, "",
          tail);
}

}  // namespace sim
