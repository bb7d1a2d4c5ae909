// The system calls behind the image files on Linux, in one table: the C
// library's own, unless a test puts in its own (the fuzz targets keep
// every file in a sandbox folder of theirs; the unit tests make one call
// fail on purpose).
#ifndef PLATFORM_HOST_FILE_SYSCALLS_H
#define PLATFORM_HOST_FILE_SYSCALLS_H

#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

struct file_syscalls {
  FILE *(*fopen)(const char *name, const char *mode);
  int (*open)(const char *name, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*pwrite)(int fd, const void *buf, size_t n, off_t at);
  int (*fstat)(int fd, struct stat *st);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*ftruncate)(int fd, off_t length);
  int (*fallocate)(int fd, int mode, off_t at, off_t length);
  int (*fsync)(int fd);
  int (*fstatvfs)(int fd, struct statvfs *st);
  int (*unlink)(const char *name);
  int (*rename)(const char *from, const char *to);
  int (*stat)(const char *name, struct stat *st);
  int (*lstat)(const char *name, struct stat *st);
  ssize_t (*readlink)(const char *name, char *buf, size_t size);
};

const struct file_syscalls *host_file_syscalls(void);
// Null puts back the C library's own.
void host_set_file_syscalls(const struct file_syscalls *calls);

#endif
