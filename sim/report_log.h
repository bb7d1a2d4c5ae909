// The reports of the virtual card and chips, gathered for each command and
// counted: one line for each kind of report in each kind of operation, with
// how often it happened against the operations of its kind ("12 of 2000
// code byte writes", "1 of 1 lock bit 2 write") and when it first did.
// They are written when the command is over (the program waits for a key)
// and when the machine closes, so that they never cut into a screen the
// program is drawing: to ALL03_SIM_LOG's file, or to standard error.
#ifndef SIM_REPORT_LOG_H
#define SIM_REPORT_LOG_H

#include <stddef.h>
#include <stdio.h>

#include "sim/events.h"

namespace sim {

// Reports go to log, or to standard error when it is null; the caller
// opens and closes the file.
void report_log_open(const char *program, FILE *log);
// The event sink of the machine.
void report_log_event(const event &e);
// Writes the gathered reports and starts a new command.
void report_log_flush(void);
// The last reports written; the log is let go.
void report_log_close(void);
// A log's first line (without its line end) is a report line: a
// program's name, then ": virtual card: ".
bool report_log_first_line(const char *line, size_t length);

}  // namespace sim

#endif
