// The system calls behind the image files on Linux, in one table: the C
// library's own, unless a test puts in its own (the fuzz targets keep
// every file in a sandbox folder of theirs).
#ifndef PLATFORM_HOST_FILE_SYSCALLS_H
#define PLATFORM_HOST_FILE_SYSCALLS_H

#include <stdio.h>
#include <sys/stat.h>

struct file_syscalls {
  FILE *(*fopen)(const char *name, const char *mode);
  int (*remove)(const char *name);
  int (*rename)(const char *from, const char *to);
  int (*stat)(const char *name, struct stat *st);
  int (*lstat)(const char *name, struct stat *st);
};

const struct file_syscalls *host_file_syscalls(void);
// Null puts back the C library's own.
void host_set_file_syscalls(const struct file_syscalls *calls);

#endif
