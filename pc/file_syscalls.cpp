// The C library's file system calls, as the table holds them.
#include "pc/file_syscalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

int lib_open(const char *name, int flags, mode_t mode) {
  return open(name, flags, mode);
}

int lib_fallocate(int fd, int mode, off_t at, off_t length) {
  return fallocate(fd, mode, at, length);
}

int lib_link(const char *from, const char *to, int flags) {
  return linkat(AT_FDCWD, from, AT_FDCWD, to, flags);
}

int lib_rename2(const char *from, const char *to, unsigned flags) {
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

const struct file_syscalls kLibrary = {
    .fopen = fopen,
    .open = lib_open,
    .close = close,
    .pread = pread,
    .write = write,
    .pwrite = pwrite,
    .fstat = fstat,
    .fchmod = fchmod,
    .fchown = fchown,
    .ftruncate = ftruncate,
    .fallocate = lib_fallocate,
    .fsync = fsync,
    .fstatvfs = fstatvfs,
    .flock = flock,
    .flistxattr = flistxattr,
    .fgetxattr = fgetxattr,
    .fsetxattr = fsetxattr,
    .fremovexattr = fremovexattr,
    .link = lib_link,
    .unlink = unlink,
    .rename = rename,
    .rename2 = lib_rename2,
    .stat = stat,
    .lstat = lstat,
    .readlink = readlink,
};
const struct file_syscalls *g_sys = &kLibrary;

}  // namespace

const struct file_syscalls *host_file_syscalls(void) { return g_sys; }

void host_set_file_syscalls(const struct file_syscalls *calls) {
  g_sys = calls ? calls : &kLibrary;
}
