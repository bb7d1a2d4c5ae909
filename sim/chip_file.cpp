// The chip file's header, the load-or-create policy and the mapping that
// makes the file the chip's memory.
#include "sim/chip_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {
namespace {

const char kHeaderStart[] = "all03 virtual chip ";
enum { MAX_MEMORY = 65536, MAX_HEADER = 128 };

void header(char *text, size_t size, const char *chip, size_t bytes) {
  snprintf(text, size, "%s%s %zu\n", kHeaderStart, chip, bytes);
}

// What a file holds, compared with a file of chip with memories of size
// bytes: its header line (found, without its line end) and the bytes after
// it (got).
enum holding { OF_THE_CHIP, NO_CHIP_FILE, ANOTHER_CHIP, ANOTHER_SIZE };

holding compare(const char *start, size_t length, const char *chip, size_t size,
                char *found, size_t found_size, size_t *got) {
  char expect[MAX_HEADER];
  header(expect, sizeof expect, chip, size);
  const char *nl = (const char *)memchr(start, '\n', length);
  size_t line = nl ? (size_t)(nl - start) + 1 : length;
  snprintf(found, found_size, "%.*s", (int)(nl ? line - 1 : line), start);
  *got = length - line;
  if (!nl || line != strlen(expect) || memcmp(start, expect, line) != 0)
    return strncmp(start, kHeaderStart, strlen(kHeaderStart)) == 0 &&
                   length >= strlen(kHeaderStart)
               ? ANOTHER_CHIP
               : NO_CHIP_FILE;
  return *got == size ? OF_THE_CHIP : ANOTHER_SIZE;
}

// What a name that is no regular file names, for the message.
const char *kind_of(mode_t mode) {
  if (S_ISDIR(mode))
    return "is a directory";
  if (S_ISFIFO(mode))
    return "is a FIFO, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "is a device, not a file";
  if (S_ISSOCK(mode))
    return "is a socket, not a file";
  return "is not a regular file";
}

bool refuse(char *error, size_t size, const char *path, const char *what,
            int err = 0) {
  if (err)
    snprintf(error, size, "ALL03_CHIP_FILE=%s: %s (%s)", path, what,
             strerror(err));
  else
    snprintf(error, size, "ALL03_CHIP_FILE=%s: %s", path, what);
  return false;
}

bool put_all(int fd, const void *data, size_t size, off_t at) {
  const char *p = (const char *)data;
  while (size > 0) {
    ssize_t n = pwrite(fd, p, size, at);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      if (n == 0)
        errno = ENOSPC;
      return false;
    }
    p += n;
    at += n;
    size -= (size_t)n;
  }
  return true;
}

// A new file beside path: ".NAME.PID.new" in the same folder.
bool new_name_for(const char *path, char *name, size_t size) {
  const char *slash = strrchr(path, '/');
  int dir = slash ? (int)(slash - path + 1) : 0;
  int n = snprintf(name, size, "%.*s.%s.%d.new", dir, path, path + dir,
                   (int)getpid());
  return n > 0 && (size_t)n < size;
}

// The new file takes the name only where nothing has it: a second link,
// or on a file system without links a rename that replaces nothing.
bool take_name(const char *temp, const char *path) {
  if (link(temp, path) == 0)
    return true;
  if (errno == EEXIST)
    return false;
  return renameat2(AT_FDCWD, temp, AT_FDCWD, path, RENAME_NOREPLACE) == 0;
}

// The missing file made whole: a new file beside it gets its blocks, the
// header and the blank memories, reaches the disk, and only then takes
// the name. Returns the open file, locked; -1 with the message; -2 when
// another program made the file first.
int create(const char *path, const char *chip, const void *blank, size_t size,
           char *error, size_t error_size) {
  char temp[1100], head[MAX_HEADER];
  header(head, sizeof head, chip, size);
  size_t head_len = strlen(head);
  if (!new_name_for(path, temp, sizeof temp)) {
    refuse(error, error_size, path, "name too long");
    return -1;
  }
  int fd = ::open(temp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    refuse(error, error_size, path, "cannot be created", errno);
    return -1;
  }
  int err = posix_fallocate(fd, 0, (off_t)(head_len + size));
  if (err == 0 &&
      !(put_all(fd, head, head_len, 0) &&
        put_all(fd, blank, size, (off_t)head_len) && fdatasync(fd) == 0))
    err = errno;
  if (err == 0 && flock(fd, LOCK_EX | LOCK_NB) != 0)
    err = errno;
  if (err == 0 && !take_name(temp, path))
    err = errno;
  unlink(temp);
  if (err == 0)
    return fd;
  close(fd);
  if (err == EEXIST)
    return -2;
  refuse(error, error_size, path,
         "cannot be created; nothing is left in its place", err);
  return -1;
}

}  // namespace

bool chip_file::write(const char *path, const char *chip, const void *data,
                      size_t size) {
  FILE *f = fopen(path, "wb");
  if (!f)
    return false;
  char head[MAX_HEADER];
  header(head, sizeof head, chip, size);
  bool ok = fputs(head, f) >= 0 && fwrite(data, 1, size, f) == size;
  return (fclose(f) == 0) && ok;
}

bool chip_file::read(const char *path, const char *chip, void *data,
                     size_t size) {
  static char buf[MAX_HEADER + MAX_MEMORY + 1];
  if (size > MAX_MEMORY)
    return false;
  FILE *f = fopen(path, "rb");
  if (!f)
    return false;
  size_t n = fread(buf, 1, sizeof buf, f);
  fclose(f);
  char found[MAX_HEADER];
  size_t got;
  if (compare(buf, n, chip, size, found, sizeof found, &got) != OF_THE_CHIP)
    return false;
  memcpy(data, buf + n - got, size);
  return true;
}

// An open file of the name: a regular file that may be written, no other
// program's, of this chip; then its blocks reserved and the file mapped.
bool chip_file::take(int fd, const char *path, const char *chip, size_t size,
                     char *error, size_t error_size) {
  struct stat st;
  char head[MAX_HEADER + 1], found[MAX_HEADER];
  if (fstat(fd, &st) != 0)
    return refuse(error, error_size, path, "cannot be read", errno);
  if (!S_ISREG(st.st_mode))
    return refuse(error, error_size, path, kind_of(st.st_mode));
  // A file that nobody may write stays so, for root too.
  if (!(st.st_mode & 0222)) {
    char what[64];
    snprintf(what, sizeof what, "is read-only (mode %04o); it is left as it is",
             (unsigned)(st.st_mode & 07777));
    return refuse(error, error_size, path, what);
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    return refuse(error, error_size, path,
                  errno == EWOULDBLOCK
                      ? "in use by another program; it is left as it is"
                      : "cannot be locked; it is left as it is",
                  errno == EWOULDBLOCK ? 0 : errno);
  ssize_t n = pread(fd, head, MAX_HEADER, 0);
  if (n < 0)
    return refuse(error, error_size, path, "cannot be read", errno);
  size_t got;
  holding h = compare(head, (size_t)n, chip, size, found, sizeof found, &got);
  char expect[MAX_HEADER];
  header(expect, sizeof expect, chip, size);
  size_t head_len = strlen(expect);
  if (h == OF_THE_CHIP || h == ANOTHER_SIZE) {
    // The header is the chip's: its memories are the rest of the file.
    got = (size_t)st.st_size - head_len;
    h = got == size ? OF_THE_CHIP : ANOTHER_SIZE;
  }
  if (h == ANOTHER_CHIP) {
    char what[200];
    snprintf(what, sizeof what,
             "holds another chip (%.60s), not this %s; it is left as it is",
             found + strlen(kHeaderStart), chip);
    return refuse(error, error_size, path, what);
  }
  if (h == NO_CHIP_FILE)
    return refuse(error, error_size, path,
                  "not a file of a virtual chip; it is left as it is");
  if (h == ANOTHER_SIZE) {
    char what[200];
    snprintf(what, sizeof what,
             "%s memories of %zu bytes, not %zu; it is left as it is", chip,
             got, size);
    return refuse(error, error_size, path, what);
  }
  // Every block the mapping will store to exists before the run, so that
  // no store meets a full disk.
  size_t total = head_len + size;
  int err = posix_fallocate(fd, 0, (off_t)total);
  if (err)
    return refuse(error, error_size, path,
                  "no room on its disk for the chip's memories; it is left "
                  "as it is",
                  err);
  void *map = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED)
    return refuse(error, error_size, path, "cannot be mapped", errno);
  fd_ = fd;
  map_ = (uint8_t *)map;
  memories_ = map_ + head_len;
  map_size_ = total;
  size_ = size;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  snprintf(path_, sizeof path_, "%s", path);
  snprintf(chip_, sizeof chip_, "%s", chip);
  return true;
}

uint8_t *chip_file::open(const char *path, const char *chip, const void *blank,
                         size_t size, char *error, size_t error_size) {
  if (strlen(path) >= sizeof path_ || strlen(chip) >= sizeof chip_ ||
      size > MAX_MEMORY) {
    refuse(error, error_size, path, "name too long");
    return nullptr;
  }
  // Looked at by name first: nothing but a regular file is ever opened, so
  // that no FIFO blocks the start and no device is touched.
  for (int tries = 0; tries < 2; tries++) {
    struct stat st;
    int fd;
    if (stat(path, &st) == 0) {
      if (!S_ISREG(st.st_mode)) {
        refuse(error, error_size, path, kind_of(st.st_mode));
        return nullptr;
      }
      fd = ::open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) {
        bool denied = errno == EACCES || errno == EPERM || errno == EROFS;
        refuse(error, error_size, path,
               denied ? "cannot be written; it is left as it is"
                      : "cannot be opened; it is left as it is",
               errno);
        return nullptr;
      }
    } else if (errno != ENOENT) {
      refuse(error, error_size, path, "cannot be read", errno);
      return nullptr;
    } else {
      fd = create(path, chip, blank, size, error, error_size);
      if (fd == -2)
        continue;  // made by another program meanwhile: taken as found
      if (fd < 0)
        return nullptr;
    }
    if (take(fd, path, chip, size, error, error_size))
      return memories_;
    ::close(fd);
    return nullptr;
  }
  refuse(error, error_size, path, "cannot be created");
  return nullptr;
}

bool chip_file::at_its_name(char *error, size_t error_size) const {
  if (!kept())
    return true;
  struct stat st;
  if (stat(path_, &st) != 0)
    return refuse(error, error_size, path_,
                  "removed while the program ran; this run's chip is in no "
                  "file");
  if (st.st_dev != dev_ || st.st_ino != ino_)
    return refuse(error, error_size, path_,
                  "another file was put at its name while the program ran; "
                  "that file is left as it is, and this run's chip is not "
                  "in it");
  return true;
}

bool chip_file::close(void *keep, char *error, size_t error_size) {
  if (!kept())
    return true;
  if (keep)
    memcpy(keep, memories_, size_);
  bool ok = true;
  if (msync(map_, map_size_, MS_SYNC) != 0)
    ok = refuse(error, error_size, path_,
                "the chip's memories could not be written", errno);
  munmap(map_, map_size_);
  if (ok)
    ok = at_its_name(error, error_size);
  ::close(fd_);  // and the lock with it
  fd_ = -1;
  map_ = memories_ = nullptr;
  return ok;
}

}  // namespace sim
