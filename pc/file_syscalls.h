// The file system calls of the Linux hosts (the host build and the
// emulated DOS machine), in one table: the C library's own, unless a test
// puts in its own. Every call that reads or changes a file of the image
// saves, the chip file and the outputs goes through it (pc/file_change.h),
// so that a test can fail any one of them, or end the process after it;
// the fuzz targets keep every file in a sandbox folder of theirs.
#ifndef PC_FILE_SYSCALLS_H
#define PC_FILE_SYSCALLS_H

#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

struct file_syscalls {
  FILE *(*fopen)(const char *name, const char *mode);
  int (*open)(const char *name, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*pread)(int fd, void *buf, size_t n, off_t at);
  ssize_t (*write)(int fd, const void *buf, size_t n);
  ssize_t (*pwrite)(int fd, const void *buf, size_t n, off_t at);
  int (*fstat)(int fd, struct stat *st);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*ftruncate)(int fd, off_t length);
  int (*fallocate)(int fd, int mode, off_t at, off_t length);
  int (*fsync)(int fd);
  int (*fstatvfs)(int fd, struct statvfs *st);
  int (*flock)(int fd, int operation);
  ssize_t (*flistxattr)(int fd, char *list, size_t size);
  ssize_t (*fgetxattr)(int fd, const char *name, void *value, size_t size);
  int (*fsetxattr)(int fd, const char *name, const void *value, size_t size,
                   int flags);
  int (*fremovexattr)(int fd, const char *name);
  // linkat(AT_FDCWD, from, AT_FDCWD, to, flags)
  int (*link)(const char *from, const char *to, int flags);
  int (*unlink)(const char *name);
  int (*rename)(const char *from, const char *to);
  // renameat2(AT_FDCWD, from, AT_FDCWD, to, flags)
  int (*rename2)(const char *from, const char *to, unsigned flags);
  int (*stat)(const char *name, struct stat *st);
  int (*lstat)(const char *name, struct stat *st);
  ssize_t (*readlink)(const char *name, char *buf, size_t size);
};

const struct file_syscalls *host_file_syscalls(void);
// Null puts back the C library's own.
void host_set_file_syscalls(const struct file_syscalls *calls);

#endif
