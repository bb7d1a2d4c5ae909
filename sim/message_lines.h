// The virtual machine's messages to a person: its reports, and what the
// Linux hosts say of their settings and files. On a terminal each goes in
// lines that fit its 80 columns, those after the first indented; to a file
// or a pipe it stays the one line it is, as tools read it.
#ifndef SIM_MESSAGE_LINES_H
#define SIM_MESSAGE_LINES_H

#include <stdio.h>

namespace sim {

enum { MESSAGE_COLUMNS = 79, MESSAGE_INDENT = 2 };

// text and a line end, in lines of MESSAGE_COLUMNS on a terminal.
void write_message(FILE *out, const char *text);
// The same, formatted as printf formats.
void print_message(FILE *out, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// text in lines of MESSAGE_COLUMNS wherever it goes, then tail, kept
// whole: on the last line where it fits, else on a line of its own.
void write_paragraph(FILE *out, const char *text, const char *tail);

}  // namespace sim

#endif
