// Image files on Linux: what a name is, found with stat so that nothing
// blocks on a FIFO, and the save. A save opens the file for writing first
// without cutting it, which refuses it exactly where the plain open for
// writing would; the new content then goes to a new file beside it, with
// its mode, owner and group, which rename puts in its place. A symbolic
// link is followed, so that it stays a link and its target gets the new
// content. A file with more than one name (hard links), or one whose
// folder takes no new file or whose disk has no room for a second copy, is
// written in place instead, once the space for it is reserved.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "pc/machine.h"
#include "platform/host/file_syscalls.h"
#include "platform/platform.h"

static int lib_open(const char *name, int flags, mode_t mode) {
  return open(name, flags, mode);
}

static int lib_fallocate(int fd, int mode, off_t at, off_t length) {
  return fallocate(fd, mode, at, length);
}

static const struct file_syscalls kLibrary = {
    fopen,  lib_open,  close,         pwrite,  fstat,    fchmod,
    fchown, ftruncate, lib_fallocate, fsync,   fstatvfs, unlink,
    rename, stat,      lstat,         readlink};
static const struct file_syscalls *g_sys = &kLibrary;

const struct file_syscalls *host_file_syscalls(void) { return g_sys; }

void host_set_file_syscalls(const struct file_syscalls *calls) {
  g_sys = calls ? calls : &kLibrary;
}

// The memory devices a user may name: /dev/null (1, 3) and /dev/full
// (1, 7).
static bool named_on_purpose(const struct stat &st) {
  return S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 &&
         (minor(st.st_rdev) == 3 || minor(st.st_rdev) == 7);
}

int plat_file_kind(const char *name) {
  struct stat st;
  if (g_sys->stat(name, &st) != 0)
    return PLAT_FILE_NONE;
  if (S_ISREG(st.st_mode))
    return PLAT_FILE_REGULAR;
  return named_on_purpose(st) ? PLAT_FILE_DEVICE : PLAT_FILE_OTHER;
}

// The machine's own files (the chip file, the trace, the waveform, the
// reports) are no image files: a load or a save of one fails as an open.
FILE *plat_fopen(const char *name, const char *mode) {
  if (pc::machine_file(name)) {
    errno = EBUSY;
    return nullptr;
  }
  return g_sys->fopen(name, mode);
}

// Where a name leads: each symbolic link on the way followed, a relative
// one from its own folder. False for a loop or a name too long.
static bool follow_links(const char *name, char *target, size_t size) {
  if ((size_t)snprintf(target, size, "%s", name) >= size)
    return false;
  for (int hop = 0; hop < 40; hop++) {
    struct stat st;
    if (g_sys->lstat(target, &st) != 0 || !S_ISLNK(st.st_mode))
      return true;
    char link[PATH_MAX], next[PATH_MAX];
    ssize_t n = g_sys->readlink(target, link, sizeof link - 1);
    if (n < 0)
      return false;
    link[n] = 0;
    const char *slash = strrchr(target, '/');
    int dir = slash && link[0] != '/' ? (int)(slash - target + 1) : 0;
    if ((size_t)snprintf(next, sizeof next, "%.*s%s", dir, target, link) >=
        size)
      return false;
    snprintf(target, size, "%s", next);
  }
  return false;
}

static bool no_room(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// The content from the file's start, a piece at a time; 0 or the error
// that stopped it.
static int write_all(int fd, const struct plat_content *c, unsigned *done) {
  *done = 0;
  char piece[4096];
  while (*done < c->size) {
    unsigned long left = c->size - *done;
    unsigned n = c->piece(c->ctx, *done, piece,
                          left < sizeof piece ? (unsigned)left : sizeof piece);
    for (unsigned at = 0; at < n;) {
      ssize_t w = g_sys->pwrite(fd, piece + at, n - at, (off_t)*done);
      if (w < 0 && errno == EINTR)
        continue;
      if (w <= 0)
        return w < 0 ? errno : ENOSPC;
      at += (unsigned)w;
      *done += (unsigned)w;
    }
  }
  return 0;
}

// The content on the disk and the file closed: 0 or the first error.
static int complete(int fd, int error) {
  if (!error && g_sys->fsync(fd) != 0)
    error = errno;
  if (g_sys->close(fd) != 0 && !error)
    error = errno;
  return error;
}

// The save's own file taken away again; one that stays is named (the
// start of its name, which is all the message needs).
static void remove_own(const char *name, struct plat_save *s) {
  if (g_sys->unlink(name) == 0)
    return;
  size_t n = strnlen(name, sizeof s->other - 1);
  memcpy(s->other, name, n);
  s->other[n] = 0;
}

// A name that named nothing: the file made, and taken away again when its
// content could not be written whole.
static int save_new(const char *target, const struct plat_content *c,
                    struct plat_save *s) {
  int fd = g_sys->open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0)
    return PLAT_SAVE_NO_FILE;
  unsigned done;
  int error = complete(fd, write_all(fd, c, &done));
  if (!error) {
    s->written = (unsigned)c->size;
    return PLAT_SAVED;
  }
  remove_own(target, s);
  return no_room(error) ? PLAT_SAVE_NO_ROOM : PLAT_SAVE_KEPT;
}

// The devices a user names on purpose take the image as it comes.
static int save_to_device(int fd, const struct plat_content *c,
                          struct plat_save *s) {
  int error = write_all(fd, c, &s->written);
  if (g_sys->close(fd) != 0 && !error)
    error = errno;
  return error ? PLAT_SAVE_CUT : PLAT_SAVED;
}

static const int IN_PLACE = -1;  // no new copy can be made: in place

// .NAME.PID.N.saving in the folder of the file it is to replace.
static bool new_copy_name(const char *target, int n, char *name, size_t size) {
  const char *slash = strrchr(target, '/');
  int dir = slash ? (int)(slash - target + 1) : 0;
  int made = snprintf(name, size, "%.*s.%s.%d.%d.saving", dir, target,
                      target + dir, (int)getpid(), n);
  return made > 0 && (size_t)made < size;
}

// The new content in a file of a new name, given the old file's owner,
// group and permission bits, then renamed over it: the old file is whole
// until the new one has its name.
static int save_beside(const char *target, const struct stat &old,
                       const struct plat_content *c, struct plat_save *s) {
  char copy[PATH_MAX];
  int fd = -1;
  for (int n = 0; fd < 0 && n < 100; n++) {
    if (!new_copy_name(target, n, copy, sizeof copy))
      return IN_PLACE;
    fd = g_sys->open(copy, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST)
      return IN_PLACE;
  }
  if (fd < 0)
    return IN_PLACE;
  // Owner and group first: a change of owner clears the set-ID bits.
  if (g_sys->fchown(fd, old.st_uid, old.st_gid) != 0)
    g_sys->fchown(fd, (uid_t)-1, old.st_gid);
  g_sys->fchmod(fd, old.st_mode & 07777);
  unsigned done;
  int error = complete(fd, write_all(fd, c, &done));
  if (!error && g_sys->rename(copy, target) == 0) {
    s->written = (unsigned)c->size;
    return PLAT_SAVED;
  }
  bool room = no_room(error);
  remove_own(copy, s);
  return room ? IN_PLACE : PLAT_SAVE_KEPT;
}

// Whether len bytes fit where the file is: the file-size limit, and the
// blocks reserved, or counted where the file system reserves none.
static bool fits_in_place(int fd, const struct stat &old, unsigned len) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      len > limit.rlim_cur)
    return false;
  if (len == 0 || g_sys->fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, len) == 0)
    return true;
  if (no_room(errno))
    return false;
  struct statvfs vfs;
  if (g_sys->fstatvfs(fd, &vfs) != 0)
    return true;
  unsigned long long more =
      len > (unsigned long long)old.st_size ? len - old.st_size : 0;
  return more <= (unsigned long long)vfs.f_bavail * vfs.f_frsize;
}

// The plain way, over the old content, once it is known to fit.
static int save_in_place(int fd, const struct stat &old,
                         const struct plat_content *c, struct plat_save *s) {
  if (!fits_in_place(fd, old, (unsigned)c->size)) {
    g_sys->close(fd);
    return PLAT_SAVE_NO_ROOM;
  }
  int error = write_all(fd, c, &s->written);
  if (!error && g_sys->ftruncate(fd, (off_t)c->size) != 0)
    error = errno;
  error = complete(fd, error);
  if (!error)
    return PLAT_SAVED;
  return s->written ? PLAT_SAVE_CUT : PLAT_SAVE_KEPT;
}

int plat_save_file(const char *name, const struct plat_content *c,
                   struct plat_save *s) {
  s->written = 0;
  s->existed = false;
  s->other[0] = 0;
  char target[PATH_MAX];
  struct stat st;
  if (!follow_links(name, target, sizeof target))
    return PLAT_SAVE_NO_FILE;
  // The machine's own files are no image files: refused as an open.
  if (pc::machine_file(target))
    return PLAT_SAVE_NO_FILE;
  if (g_sys->stat(target, &st) != 0)
    return errno == ENOENT ? save_new(target, c, s) : PLAT_SAVE_NO_FILE;
  if (!S_ISREG(st.st_mode) && !named_on_purpose(st))
    return PLAT_SAVE_NO_FILE;
  // The right to write it, as the plain open asks for it; nothing is cut.
  int fd = g_sys->open(target, O_WRONLY | O_CLOEXEC, 0);
  if (fd < 0)
    return PLAT_SAVE_NO_FILE;
  if (!S_ISREG(st.st_mode))
    return save_to_device(fd, c, s);
  s->existed = true;
  if (g_sys->fstat(fd, &st) == 0 && st.st_nlink == 1) {
    int r = save_beside(target, st, c, s);
    if (r != IN_PLACE) {
      g_sys->close(fd);
      return r;
    }
  }
  return save_in_place(fd, st, c, s);
}
