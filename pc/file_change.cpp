// The file changes of the Linux hosts, each by the rules of
// pc/file_change.h: new files unnamed until whole, replacements that carry
// everything of the old file or else a write in place that can be taken
// back, outputs that replace only their own kind, leftovers of a killed
// process swept by the next change.
#include "pc/file_change.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "pc/file_syscalls.h"

namespace pc {
namespace {

const struct file_syscalls &sys(void) { return *host_file_syscalls(); }

enum { NAME_SIZE = PATH_MAX, IN_PLACE = -1 };

const char kSuffix[] = ".saving";

bool no_room(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// The folder a path is in ("." for a bare name), and where its own name
// starts.
void folder_of(const char *path, char *folder, size_t size, int *base) {
  const char *slash = strrchr(path, '/');
  *base = slash ? (int)(slash - path + 1) : 0;
  if (!slash)
    snprintf(folder, size, ".");
  else
    snprintf(folder, size, "%.*s", slash == path ? 1 : (int)(slash - path),
             path);
}

// Where a name leads: each symbolic link on the way followed, a relative
// one from its own folder. False for a loop or a name too long.
bool follow_links(const char *name, char *target, size_t size) {
  if ((size_t)snprintf(target, size, "%s", name) >= size)
    return false;
  for (int hop = 0; hop < 40; hop++) {
    struct stat st;
    if (sys().lstat(target, &st) != 0)
      return errno == ENOENT;  // the end of the chain, or no way to see it
    if (!S_ISLNK(st.st_mode))
      return true;
    char link[NAME_SIZE], next[NAME_SIZE];
    ssize_t n = sys().readlink(target, link, sizeof link - 1);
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

// The content from the start: 0 or the errno that stopped it.
int write_pieces(int fd, const file_content *c, unsigned long *done) {
  *done = 0;
  char piece[4096];
  while (*done < c->size) {
    unsigned long left = c->size - *done;
    unsigned n = c->piece(c->ctx, *done, piece,
                          left < sizeof piece ? (unsigned)left : sizeof piece);
    for (unsigned at = 0; at < n;) {
      ssize_t w = sys().pwrite(fd, piece + at, n - at, (off_t)*done);
      if (w < 0 && errno == EINTR)
        continue;
      if (w <= 0)
        return w < 0 ? errno : ENOSPC;
      at += (unsigned)w;
      *done += (unsigned long)w;
    }
  }
  return 0;
}

// size bytes at offset at; how many went in, in *done.
int write_counted(int fd, const char *p, size_t size, off_t at, size_t *done) {
  *done = 0;
  while (*done < size) {
    ssize_t n = sys().pwrite(fd, p + *done, size - *done, at + (off_t)*done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return n < 0 ? errno : ENOSPC;
    *done += (size_t)n;
  }
  return 0;
}

// A file's first size bytes, read whole; false when they cannot be.
bool read_all(int fd, char *to, size_t size) {
  for (size_t got = 0; got < size;) {
    ssize_t n = sys().pread(fd, to + got, size - got, (off_t)got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    got += (size_t)n;
  }
  return true;
}

// --- New files: unnamed until whole -------------------------------------

// A new file beside a target: unnamed, or where the file system makes
// none a named one of the save's own pattern; locked either way, so that
// no sweep takes it while it lives.
struct new_file {
  int fd = -1;
  bool named = false;  // temp is its name
  char temp[NAME_SIZE] = "";
};

// .NAME.PID.N.saving beside target.
bool temp_name(const char *target, int n, char *name, size_t size) {
  char folder[NAME_SIZE];
  int base;
  folder_of(target, folder, sizeof folder, &base);
  int made = snprintf(name, size, "%.*s.%s.%d.%d%s", base, target,
                      target + base, (int)getpid(), n, kSuffix);
  return made > 0 && (size_t)made < size;
}

bool unnamed_unsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// 0, or the errno.
int new_file_open(const char *target, mode_t mode, new_file *f) {
  char folder[NAME_SIZE];
  int base;
  folder_of(target, folder, sizeof folder, &base);
  f->named = false;
  f->fd = sys().open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  for (int n = 0; f->fd < 0 && unnamed_unsupported(errno) && n < 100; n++) {
    if (!temp_name(target, n, f->temp, sizeof f->temp))
      return ENAMETOOLONG;
    f->fd = sys().open(f->temp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    f->named = f->fd >= 0;
    if (f->fd < 0 && errno != EEXIST)
      return errno;
    if (f->fd < 0)
      errno = EOPNOTSUPP;  // the next name
  }
  if (f->fd < 0)
    return errno;
  if (sys().flock(f->fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    if (f->named)
      sys().unlink(f->temp);
    sys().close(f->fd);
    f->fd = -1;
    return error;
  }
  return 0;
}

// The unnamed file's own name for link.
void fd_path(int fd, char *path, size_t size) {
  snprintf(path, size, "/proc/self/fd/%d", fd);
}

// The new file's extra name removed; one that stays is named in left.
void drop_temp(new_file *f, char *left, size_t size) {
  if (!f->named)
    return;
  f->named = false;
  if (sys().unlink(f->temp) != 0 && left && !left[0] && size > 0) {
    // The start of its name, which is all a message needs.
    size_t n = strnlen(f->temp, size - 1);
    memcpy(left, f->temp, n);
    left[n] = 0;
  }
}

// The new file takes the name where nothing has it: 0 or the errno
// (EEXIST: something does).
int name_new(new_file *f, const char *path, char *left, size_t size) {
  if (!f->named) {
    char self[64];
    fd_path(f->fd, self, sizeof self);
    return sys().link(self, path, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
  }
  int error = 0;
  if (sys().link(f->temp, path, 0) != 0) {
    error = errno;
    // A file system without hard links: a rename that replaces nothing.
    if (error != EEXIST &&
        sys().rename2(f->temp, path, RENAME_NOREPLACE) == 0) {
      f->named = false;
      return 0;
    }
    if (error != EEXIST && errno == EEXIST)
      error = EEXIST;
  }
  drop_temp(f, left, size);
  return error;
}

// The new file takes the name of the file it replaces: 0 or the errno.
int name_over(new_file *f, const char *target, char *left, size_t size) {
  if (!f->named) {
    char self[64];
    fd_path(f->fd, self, sizeof self);
    for (int n = 0; !f->named; n++) {
      if (n == 100 || !temp_name(target, n, f->temp, sizeof f->temp))
        return EEXIST;
      if (sys().link(self, f->temp, AT_SYMLINK_FOLLOW) == 0)
        f->named = true;
      else if (errno != EEXIST)
        return errno;
    }
  }
  if (sys().rename(f->temp, target) == 0) {
    f->named = false;
    return 0;
  }
  int error = errno;
  drop_temp(f, left, size);
  return error;
}

void new_file_close(new_file *f, char *left, size_t size) {
  drop_temp(f, left, size);
  if (f->fd >= 0)
    sys().close(f->fd);
  f->fd = -1;
}

// --- The replacement's copy: everything the old file has ----------------

bool listed(const char *list, ssize_t length, const char *name) {
  for (ssize_t at = 0; at < length; at += (ssize_t)strlen(list + at) + 1)
    if (strcmp(list + at, name) == 0)
      return true;
  return false;
}

// The names of a file's extended attributes (its ACL among them); a file
// system without them has none. -1 when they cannot be listed.
ssize_t attribute_names(int fd, char *list, size_t size) {
  ssize_t n = sys().flistxattr(fd, list, size);
  if (n < 0 && (errno == ENOTSUP || errno == ENOSYS))
    return 0;
  return n;
}

// The copy gets exactly the old file's extended attributes: what it got
// from its folder (a default ACL) and the old one lacks is taken away.
bool carry_attributes(int from, int to) {
  static char old_names[16384], new_names[16384];
  static char value[65536], present[65536];
  ssize_t olds = attribute_names(from, old_names, sizeof old_names);
  ssize_t news = attribute_names(to, new_names, sizeof new_names);
  if (olds < 0 || news < 0)
    return false;
  for (ssize_t at = 0; at < news; at += (ssize_t)strlen(new_names + at) + 1)
    if (!listed(old_names, olds, new_names + at) &&
        sys().fremovexattr(to, new_names + at) != 0)
      return false;
  for (ssize_t at = 0; at < olds; at += (ssize_t)strlen(old_names + at) + 1) {
    const char *name = old_names + at;
    ssize_t n = sys().fgetxattr(from, name, value, sizeof value);
    if (n < 0)
      return false;
    ssize_t m = listed(new_names, news, name)
                    ? sys().fgetxattr(to, name, present, sizeof present)
                    : -1;
    if (m == n && memcmp(value, present, (size_t)n) == 0)
      continue;
    if (sys().fsetxattr(to, name, value, (size_t)n, 0) != 0)
      return false;
  }
  return true;
}

// Owner and group first (a change of owner clears the set-ID bits), the
// attributes, then the permission bits; and then looked at again: false
// unless the copy has all the old file has.
bool carry(int from, int to, const struct stat &old) {
  struct stat now;
  if (sys().fstat(to, &now) != 0)
    return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      sys().fchown(to, old.st_uid, old.st_gid) != 0)
    return false;
  if (!carry_attributes(from, to) ||
      sys().fchmod(to, old.st_mode & 07777) != 0 || sys().fstat(to, &now) != 0)
    return false;
  return now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
         (now.st_mode & 07777) == (old.st_mode & 07777);
}

// The new content in a copy that carries everything of the old file,
// renamed over it. IN_PLACE where such a copy cannot be made or cannot
// take the name; SAVE_KEPT where the disk failed.
int save_beside(int old_fd, const char *target, const struct stat &old,
                const file_content *c, save_report *r) {
  new_file f;
  if (new_file_open(target, 0600, &f) != 0)
    return IN_PLACE;
  int outcome = IN_PLACE;
  unsigned long done;
  int error = 0;
  if (carry(old_fd, f.fd, old)) {
    error = write_pieces(f.fd, c, &done);
    if (!error && sys().fsync(f.fd) != 0)
      error = errno;
    if (!error && name_over(&f, target, r->left, sizeof r->left) == 0) {
      r->written = c->size;
      outcome = SAVE_DONE;
    } else if (error && !no_room(error)) {
      outcome = SAVE_KEPT;
    }
  }
  new_file_close(&f, r->left, sizeof r->left);
  return outcome;
}

// --- In place ------------------------------------------------------------

// Whether size bytes fit where the file is: the file-size limit, and the
// blocks reserved, or counted where the file system reserves none.
bool fits_in_place(int fd, const struct stat &old, unsigned long size) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      size > limit.rlim_cur)
    return false;
  if (size == 0 ||
      sys().fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, (off_t)size) == 0)
    return true;
  if (no_room(errno))
    return false;
  struct statvfs vfs;
  if (sys().fstatvfs(fd, &vfs) != 0)
    return true;
  unsigned long long more =
      size > (unsigned long long)old.st_size ? size - old.st_size : 0;
  return more <= (unsigned long long)vfs.f_bavail * vfs.f_frsize;
}

// The whole content in memory, for the one write.
char *gather(const file_content *c) {
  char *all = (char *)malloc(c->size ? c->size : 1);
  for (unsigned long at = 0; all && at < c->size;) {
    unsigned long left = c->size - at;
    unsigned room = left < 65536 ? (unsigned)left : 65536;
    at += c->piece(c->ctx, at, all + at, room);
  }
  return all;
}

enum { MOST_KEPT = 64 << 20 };  // the largest old content put back

// The old bytes back where a write in place failed: true when the file
// is as it was.
bool put_back(int fd, const char *old_bytes, size_t old_size) {
  size_t done;
  return old_bytes && write_counted(fd, old_bytes, old_size, 0, &done) == 0 &&
         sys().ftruncate(fd, (off_t)old_size) == 0 && sys().fsync(fd) == 0;
}

// The plain way, over the old content, once it is known to fit: the new
// content in one write, the old one put back when that fails.
int save_in_place(int fd, bool readable, const struct stat &old,
                  const file_content *c, save_report *r) {
  if (!fits_in_place(fd, old, c->size))
    return SAVE_NO_ROOM;
  size_t old_size = (size_t)old.st_size;
  char *old_bytes = nullptr;
  if (readable && old.st_size <= MOST_KEPT) {
    old_bytes = (char *)malloc(old_size ? old_size : 1);
    if (old_bytes && !read_all(fd, old_bytes, old_size)) {
      free(old_bytes);
      old_bytes = nullptr;
    }
  }
  char *fresh = gather(c);
  int error = fresh ? 0 : ENOMEM;
  size_t done = 0;
  if (!error)
    error = write_counted(fd, fresh, c->size, 0, &done);
  if (!error && c->size < old_size && sys().ftruncate(fd, (off_t)c->size) != 0)
    error = errno;
  if (!error && sys().fsync(fd) != 0)
    error = errno;
  int outcome = SAVE_DONE;
  if (!error)
    r->written = c->size;
  else if (put_back(fd, old_bytes, old_size) || done == 0)
    outcome = no_room(error) ? SAVE_NO_ROOM : SAVE_KEPT;
  else {
    r->written = done;
    outcome = SAVE_CUT;
  }
  free(old_bytes);
  free(fresh);
  return outcome;
}

// The devices a user names on purpose take the content as it comes.
int save_to_device(int fd, const file_content *c, save_report *r) {
  int error = write_pieces(fd, c, &r->written);
  return error ? SAVE_CUT : SAVE_DONE;
}

// A name that named nothing: made whole, or not at all.
int save_new(const char *target, const file_content *c, save_report *r) {
  bool opened;
  int fd = make_file(target, c, 0666, &opened);
  if (fd < 0)
    return !opened ? SAVE_NO_FILE : no_room(errno) ? SAVE_NO_ROOM : SAVE_KEPT;
  sys().close(fd);
  r->written = c->size;
  return SAVE_DONE;
}

// --- Outputs -------------------------------------------------------------

enum { FIRST_LINE = 128 };

// A regular file may be written as the output when it is empty or its
// first line is one of the output's own: 1 when it is, 0 when not, -1
// when it cannot be read.
int own_kind(int fd, const output_kind &kind) {
  char line[FIRST_LINE];
  ssize_t n = sys().pread(fd, line, sizeof line, 0);
  if (n < 0)
    return -1;
  const char *nl = (const char *)memchr(line, '\n', (size_t)n);
  return n == 0 || (nl && kind.own(line, (size_t)(nl - line)));
}

// The regular file at path (fd its open descriptor for writing, or -1)
// read through a descriptor of its own, which must be the same file.
bool regular_own(const char *path, int fd, const output_kind &kind, char *why,
                 size_t size) {
  int in = sys().open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  struct stat a, b;
  int error = 0, own = 0;
  if (in < 0 || sys().fstat(in, &a) != 0 || (fd >= 0 && sys().fstat(fd, &b)))
    error = errno;
  else if (fd >= 0 && (a.st_dev != b.st_dev || a.st_ino != b.st_ino))
    error = EAGAIN;  // another file took the name meanwhile
  else if ((own = own_kind(in, kind)) < 0)
    error = errno;
  if (in >= 0)
    sys().close(in);
  if (error)
    snprintf(why, size,
             "cannot be read to see what it holds (%s); it is left as it is",
             strerror(error));
  else if (!own)
    snprintf(why, size,
             "holds something other than %s (its first line is none of its "
             "own); it is left as it is",
             kind.what);
  return !error && own;
}

// --- What a killed process left -------------------------------------

// The process that made a file of the name .NAME.PID.N.saving (NAME base,
// where base is given), or 0 for a name of another pattern.
long leftover_pid(const char *entry, const char *base) {
  size_t len = strlen(entry), suffix = strlen(kSuffix);
  char name[NAME_SIZE];
  if (entry[0] != '.' || len <= suffix + 1 || len >= sizeof name ||
      strcmp(entry + len - suffix, kSuffix) != 0)
    return 0;
  memcpy(name, entry, len - suffix);
  name[len - suffix] = 0;
  long number[2];  // N, then PID
  for (long &value : number) {
    char *dot = strrchr(name, '.'), *end;
    if (!dot || dot == name || !dot[1])
      return 0;
    value = strtol(dot + 1, &end, 10);
    if (*end || value < 0)
      return 0;
    *dot = 0;
  }
  if (!name[1] || (base && strcmp(name + 1, base) != 0))
    return 0;
  return number[1];
}

// The folder's leftovers (of base, or of any name) whose maker is gone
// (or is this process, which holds none while it sweeps) and holds no
// lock on them, removed; at names prefix (its first length bytes) and the
// entry's.
void sweep(const char *folder, const char *prefix, int length,
           const char *base) {
  int dir_fd = sys().open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  DIR *d = dir_fd >= 0 ? fdopendir(dir_fd) : nullptr;
  if (!d) {
    if (dir_fd >= 0)
      sys().close(dir_fd);
    return;
  }
  while (struct dirent *e = readdir(d)) {
    long pid = leftover_pid(e->d_name, base);
    if (pid <= 0 ||
        (pid != getpid() && !(kill((pid_t)pid, 0) != 0 && errno == ESRCH)))
      continue;
    char name[NAME_SIZE];
    if ((size_t)snprintf(name, sizeof name, "%.*s%s", length, prefix,
                         e->d_name) >= sizeof name)
      continue;
    int fd =
        sys().open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0)
      continue;
    struct stat a, b;
    if (sys().flock(fd, LOCK_EX | LOCK_NB) == 0 && sys().fstat(fd, &a) == 0 &&
        sys().lstat(name, &b) == 0 && S_ISREG(a.st_mode) &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino)
      sys().unlink(name);
    sys().close(fd);
  }
  closedir(d);
}

}  // namespace

// /dev/null is (1, 3), /dev/full (1, 7).
bool named_device(const struct stat &st) {
  return S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 &&
         (minor(st.st_rdev) == 3 || minor(st.st_rdev) == 7);
}

int make_file(const char *path, const file_content *content, mode_t mode,
              bool *opened) {
  sweep_leftovers(path);
  new_file f;
  int error = new_file_open(path, mode, &f);
  *opened = error == 0;
  unsigned long done;
  if (!error)
    error = reserve(f.fd, (off_t)content->size);
  if (!error)
    error = write_pieces(f.fd, content, &done);
  if (!error && sys().fsync(f.fd) != 0)
    error = errno;
  if (!error)
    error = name_new(&f, path, nullptr, 0);
  if (!error)
    return f.fd;
  new_file_close(&f, nullptr, 0);
  errno = error;
  return -1;
}

void unmake_file(int fd, const char *path) {
  struct stat a, b;
  if (sys().fstat(fd, &a) == 0 && sys().stat(path, &b) == 0 &&
      a.st_dev == b.st_dev && a.st_ino == b.st_ino)
    sys().unlink(path);
}

int open_lock_file(const char *path) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW;
  int fd = sys().open(path, flags, 0);
  if (fd < 0 && errno == ENOENT) {
    fd = sys().open(path, flags | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST)  // made by another program meanwhile
      fd = sys().open(path, flags, 0);
  }
  return fd;
}

int write_at(int fd, const void *data, size_t size, off_t at) {
  size_t done;
  return write_counted(fd, (const char *)data, size, at, &done);
}

int reserve(int fd, off_t size) {
  if (size == 0 || sys().fallocate(fd, 0, 0, size) == 0)
    return 0;
  return errno == EOPNOTSUPP ? 0 : errno;
}

int sync_file(int fd) { return sys().fsync(fd) == 0 ? 0 : errno; }

int save_file(const char *name, const file_content *c, save_report *r) {
  r->written = 0;
  r->existed = false;
  r->left[0] = 0;
  char target[NAME_SIZE];
  if (!follow_links(name, target, sizeof target))
    return SAVE_NO_FILE;
  sweep_leftovers(target);
  struct stat st;
  if (sys().stat(target, &st) != 0)
    return errno == ENOENT ? save_new(target, c, r) : SAVE_NO_FILE;
  if (!S_ISREG(st.st_mode) && !named_device(st))
    return SAVE_NO_FILE;
  // The right to write it, as the plain open asks for it; nothing is cut.
  // Read too where it may be, so that a write in place can be taken back.
  bool readable = true;
  int fd = sys().open(target, O_RDWR | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0 && errno == EACCES) {
    readable = false;
    fd = sys().open(target, O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
  }
  if (fd < 0)
    return SAVE_NO_FILE;
  int outcome;
  if (sys().fstat(fd, &st) != 0) {
    outcome = SAVE_NO_FILE;
  } else if (!S_ISREG(st.st_mode)) {
    outcome = save_to_device(fd, c, r);
  } else {
    r->existed = true;
    outcome = st.st_nlink == 1 && readable ? save_beside(fd, target, st, c, r)
                                           : IN_PLACE;
    if (outcome == IN_PLACE)
      outcome = save_in_place(fd, readable, st, c, r);
  }
  sys().close(fd);
  return outcome;
}

bool output_allowed(const char *path, const output_kind &kind, char *why,
                    size_t size) {
  struct stat st;
  if (sys().stat(path, &st) == 0) {
    if (S_ISREG(st.st_mode))
      return regular_own(path, -1, kind, why, size);
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))
      return true;
    snprintf(why, size, "cannot create the file (%s)",
             strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
    return false;
  }
  // Nothing there yet: a folder to make it in, where its links lead.
  char target[NAME_SIZE], folder[NAME_SIZE];
  int base, error = errno;
  if (error == ENOENT && !follow_links(path, target, sizeof target))
    error = ELOOP;
  if (error == ENOENT) {
    folder_of(target, folder, sizeof folder, &base);
    if (sys().stat(folder, &st) == 0)
      error = S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    else
      error = errno;
  }
  if (error)
    snprintf(why, size, "cannot create the file (%s)", strerror(error));
  return error == 0;
}

int open_output(const char *path, bool *made, char *made_as, size_t made_size,
                char *why, size_t size) {
  // No FIFO without a reader holds the start up (O_NONBLOCK), and nothing
  // is cut before it is known what it is. O_EXCL follows no link, so that
  // a name that is one is opened as the kernel follows it (/dev/fd/N too);
  // one that leads nowhere yet makes the file it leads to.
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  snprintf(made_as, made_size, "%s", path);
  *made = true;
  int fd = sys().open(path, flags | O_CREAT | O_EXCL, 0666);
  if (fd < 0 && errno == EEXIST) {
    *made = false;
    fd = sys().open(path, flags, 0);
    if (fd < 0 && errno == ENOENT) {
      *made = true;
      fd = follow_links(path, made_as, made_size)
               ? sys().open(made_as, flags | O_CREAT | O_EXCL, 0666)
               : -1;
    }
  }
  if (fd < 0) {
    snprintf(why, size, "cannot create the file (%s)",
             errno == ENXIO ? "a FIFO that no program reads" : strerror(errno));
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool output_own(int fd, const char *made_as, const output_kind &kind, char *why,
                size_t size) {
  struct stat st;
  if (sys().fstat(fd, &st) != 0) {
    snprintf(why, size, "cannot create the file (%s)", strerror(errno));
    return false;
  }
  if (S_ISREG(st.st_mode))
    return st.st_size == 0 || regular_own(made_as, fd, kind, why, size);
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))
    return true;
  snprintf(why, size, "cannot create the file (%s)", strerror(EINVAL));
  return false;
}

int cut_output(int fd) {
  struct stat st;
  if (sys().fstat(fd, &st) != 0)
    return errno;
  if (S_ISREG(st.st_mode) && st.st_size > 0 && sys().ftruncate(fd, 0) != 0)
    return errno;
  return 0;
}

// A write to a pipe or FIFO whose reader is gone raises SIGPIPE for this
// process: blocked around the write and taken away again, so that it is
// the output's failure and no ending signal.
ssize_t write_output(int fd, const void *buf, size_t size) {
  sigset_t pipe_only, found, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigprocmask(SIG_BLOCK, &pipe_only, &found);
  sigpending(&pending);
  bool was_pending = sigismember(&pending, SIGPIPE);
  ssize_t n = sys().write(fd, buf, size);
  int error = errno;
  if (n < 0 && error == EPIPE && !was_pending) {
    const struct timespec now = {0, 0};
    sigtimedwait(&pipe_only, nullptr, &now);
  }
  sigprocmask(SIG_SETMASK, &found, nullptr);
  errno = error;
  return n;
}

void sweep_leftovers(const char *path) {
  char folder[NAME_SIZE];
  int base;
  folder_of(path, folder, sizeof folder, &base);
  sweep(folder, path, base, path + base);
}

void sweep_folder(const char *folder) {
  char prefix[NAME_SIZE];
  int n = snprintf(prefix, sizeof prefix, "%s/", folder);
  if (n > 0 && (size_t)n < sizeof prefix)
    sweep(folder, prefix, n, nullptr);
}

}  // namespace pc
