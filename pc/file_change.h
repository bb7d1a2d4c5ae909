// The one place through which the Linux hosts (the host build and the
// emulated DOS machine) change a file: the image saves, the chip file and
// the outputs (trace, waveform, reports). Every system call goes through
// the table of pc/file_syscalls.h. The rules every path here follows (the
// README's "The rules a file change follows"):
//  1. Only the file named changes. A new file is made unnamed (O_TMPFILE)
//     and takes its name only when whole and on the disk; where a name is
//     needed first (a file system without unnamed files, the rename that
//     replaces a file) it is .NAME.PID.N.saving, locked by its maker, and
//     the next change of NAME removes it once its maker is gone.
//  2. A file that exists is replaced whole or not at all: by a copy that
//     is complete, on the disk and carries all the old file has (mode,
//     owner, group, ACL, extended attributes) before it takes the name.
//  3. Where no such copy can be made (the folder takes no new file, the
//     owner or an attribute cannot be given, no room for a second copy, a
//     refused rename, other names linked to the file), the file is written
//     in place, as the plain open and write would, once the room for it is
//     reserved; in one write, and a write that fails puts the old bytes
//     back.
//  4. An output replaces only an empty file or an output of its own kind,
//     as its first line tells.
//  5. Nothing another program does to a file ends this one: no file is
//     mapped, and a broken pipe is a write that failed.
#ifndef PC_FILE_CHANGE_H
#define PC_FILE_CHANGE_H

#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace pc {

// The memory devices a user may name as an image file: /dev/null and
// /dev/full, written as they come.
bool named_device(const struct stat &st);

// What a change writes: size bytes, handed out in pieces. piece copies up
// to room bytes from offset at into to and returns how many, at least 1;
// asked for in order from 0, and from 0 again when the change starts over.
struct file_content {
  unsigned long size;
  unsigned (*piece)(const void *ctx, unsigned long at, char *to, unsigned room);
  const void *ctx;
};

// A save: the content to the file that name names, its symbolic links
// followed; a name that names nothing is made (rule 1), a file replaced
// (rules 2 and 3). No file but a regular one, /dev/null and /dev/full.
enum save_outcome {
  SAVE_DONE,     // every byte is in the file
  SAVE_NO_FILE,  // the file cannot be opened or made for writing
  SAVE_CUT,      // written in place and cut short, the old bytes not put
                 // back: written bytes of the new content are in the file
  SAVE_KEPT,     // the file is as it was (or, when there was none, there
                 // is none)
  SAVE_NO_ROOM   // the same, for want of room on the disk
};
struct save_report {
  unsigned long written;  // SAVE_DONE, SAVE_CUT: bytes in the file
  bool existed;           // the name named a file before
  char left[300];         // a file of the save's own it could not remove
};
int save_file(const char *name, const file_content *content,
              save_report *report);

// A file made whole where nothing has the name: read-write and locked
// (flock) for the caller, or -1 with errno (EEXIST: another program made
// it first; *opened false: not even the new file could be made).
int make_file(const char *path, const file_content *content, mode_t mode,
              bool *opened);
// The name taken away again, if it still names that open file.
void unmake_file(int fd, const char *path);

// A lock file (empty, kept for the next program) opened for reading,
// made where there is none; no symbolic link is followed. -1 with errno.
int open_lock_file(const char *path);

// size bytes at offset at of an open file: 0 or the errno.
int write_at(int fd, const void *data, size_t size, off_t at);
// The blocks for the file's first size bytes, so that no write there meets
// a full disk: 0 or the errno (a file system that reserves none is no
// error).
int reserve(int fd, off_t size);
// The file's bytes on the disk: 0 or the errno.
int sync_file(int fd);

// An output's kind: what it is called, and whether a first line is one of
// its own.
struct output_kind {
  const char *what;  // "a port trace"
  bool (*own)(const char *line, size_t length);
};
// Whether the output may be opened there; why not, when it may not.
// Changes nothing.
bool output_allowed(const char *path, const output_kind &kind, char *why,
                    size_t size);
// The output opened for writing, not cut yet: made where nothing was
// (*made), under made_as (the name, its symbolic links followed); a FIFO
// only while a program reads it. -1 with why.
int open_output(const char *path, bool *made, char *made_as, size_t made_size,
                char *why, size_t size);
// The open output (at made_as) may be written as its kind: no regular
// file but an empty one or one whose first line is of its own kind, no
// file but a regular one, a FIFO or a character device. Why not, when not.
bool output_own(int fd, const char *made_as, const output_kind &kind, char *why,
                size_t size);
// An output's old content cut: 0 or the errno.
int cut_output(int fd);
// One write of an output: a broken pipe fails with EPIPE and raises no
// SIGPIPE.
ssize_t write_output(int fd, const void *buf, size_t size);

// What the next change of path does first: its own files that a process
// left (.NAME.PID.N.saving) removed, once no living process holds them.
void sweep_leftovers(const char *path);
// The same for every name of a folder, at a start.
void sweep_folder(const char *folder);

}  // namespace pc

#endif
