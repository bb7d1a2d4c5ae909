// The files of the machine: the chip file and the three it writes while the
// program runs, the port trace, the waveform and the reports
// (ALL03_CHIP_FILE, ALL03_TRACE, ALL03_VCD, ALL03_SIM_LOG). No two of them
// are one file, by any path (the same device and inode), and none is an
// image file of the session; a write to one of them that fails is said on
// standard error with the file's name, and the run then ends with status 2.
// Terminals and the null device hold nothing that could be lost: several
// may name one of them.
#ifndef PC_MACHINE_FILES_H
#define PC_MACHINE_FILES_H

#include <stddef.h>
#include <stdio.h>

#include "pc/file_change.h"

namespace pc {

// Standard input, output and error are open: one that is closed is opened
// on /dev/null, so that no file of the machine takes its descriptor (the
// trace would get the screens). The first thing either host does.
void open_standard_files(void);

// Forgets every file; the program's name for the messages.
void files_start(const char *program);
// A write of an output that a signal interrupted stops there when ending
// says the signal ends the run: a FIFO whose reader reads no more would
// hold the program for ever. The output has then failed (it ends short).
// The clean end on a signal sets it (pc/signal_ending.h).
void files_stop_when(bool (*ending)(void));
// Names that name one file before anything is opened: false, with the
// message. names and vars hold count entries; a name may be null.
bool files_distinct(const char *const *vars, const char *const *names,
                    int count, char *error, size_t size);
// An output may be opened at path before anything is made: false, with
// the message, when it would replace a file not of its kind or cannot be
// made there (pc/file_change.h). Changes nothing.
bool files_output_allowed(const char *var, const char *path,
                          const output_kind &kind, char *error, size_t size);
// The chip file, once open, is one of the machine's files.
void files_note(const char *var, const char *path);
// An output file, made or opened once it is known to be none of the
// machine's other files and of its kind; written through a buffer that
// says when a write fails (a broken pipe too). Its old content is cut at
// its first write or at the end, so that a start refused later leaves it
// as it was. Null, with the message, when it cannot be had; it is then
// left as it is.
FILE *files_open_output(const char *var, const char *path,
                        const output_kind &kind, char *error, size_t size);
// The name names one of the machine's files.
bool files_hold(const char *name);
// Every output pushed to its file; a file that could not be written since
// the last look is said.
void files_flush(void);
// Every output closed, its last write and its close looked at.
void files_close(void);
// A start that failed: every output closed, and those this run made
// removed, so that the refused start leaves the disk as it was.
void files_abandon(void);
// A file of the machine failed: the message on standard error under the
// program's name, and the run's status becomes 2.
void files_fail(const char *message);
bool files_failed(void);

}  // namespace pc

#endif
