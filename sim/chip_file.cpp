// The chip file's header, the load-or-create policy, the bytes the chip
// takes written through, and the looks that find what another program did
// to the file.
#include "sim/chip_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/file_change.h"
#include "pc/file_syscalls.h"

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

const struct file_syscalls &sys(void) { return *host_file_syscalls(); }

// The header and the memories as one content, for the file made whole.
struct chip_bytes {
  const char *head;
  size_t head_len;
  const uint8_t *memories;
};

unsigned chip_piece(const void *ctx, unsigned long at, char *to,
                    unsigned room) {
  const chip_bytes &b = *(const chip_bytes *)ctx;
  unsigned n = 0;
  for (; n < room; n++, at++)
    to[n] = at < b.head_len ? b.head[at] : (char)b.memories[at - b.head_len];
  return n;
}

// A file's first bytes, up to size; how many there were, or -1.
ssize_t read_start(int fd, char *to, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = sys().pread(fd, to + got, size - got, (off_t)got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return -1;
    if (n == 0)
      break;
    got += (size_t)n;
  }
  return (ssize_t)got;
}

// Room for a whole file: its header and the largest memories, and a byte
// more to see a longer file.
char g_file[MAX_HEADER + MAX_MEMORY + 1];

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
// program's, of this chip, within the file-size limit; then its blocks
// reserved and its memories read.
bool chip_file::take(int fd, const char *path, const char *chip, char *error,
                     size_t error_size) {
  struct stat st;
  char found[MAX_HEADER];
  if (sys().fstat(fd, &st) != 0)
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
  if (sys().flock(fd, LOCK_EX | LOCK_NB) != 0)
    return refuse(error, error_size, path,
                  errno == EWOULDBLOCK
                      ? "in use by another program; it is left as it is"
                      : "cannot be locked; it is left as it is",
                  errno == EWOULDBLOCK ? 0 : errno);
  ssize_t n = read_start(fd, g_file, sizeof g_file);
  if (n < 0)
    return refuse(error, error_size, path, "cannot be read", errno);
  size_t got;
  holding h =
      compare(g_file, (size_t)n, chip, size_, found, sizeof found, &got);
  char expect[MAX_HEADER];
  header(expect, sizeof expect, chip, size_);
  size_t head_len = strlen(expect);
  if (h == OF_THE_CHIP || h == ANOTHER_SIZE) {
    // The header is the chip's: its memories are the rest of the file.
    got = (size_t)st.st_size - head_len;
    h = got == size_ ? OF_THE_CHIP : ANOTHER_SIZE;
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
             got, size_);
    return refuse(error, error_size, path, what);
  }
  // Every byte the chip takes is written there: no write may meet a
  // file-size limit or a full disk.
  size_t total = head_len + size_;
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      total > limit.rlim_cur) {
    char what[200];
    snprintf(what, sizeof what,
             "%zu bytes, more than the file-size limit of %llu bytes lets "
             "this program write; it is left as it is",
             total, (unsigned long long)limit.rlim_cur);
    return refuse(error, error_size, path, what);
  }
  int err = pc::reserve(fd, (off_t)total);
  if (err)
    return refuse(error, error_size, path,
                  "no room on its disk for the chip's memories; it is left "
                  "as it is",
                  err);
  memcpy(memories_, g_file + head_len, size_);
  head_len_ = head_len;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  return true;
}

bool chip_file::open(const char *path, const char *chip, uint8_t *memories,
                     size_t size, char *error, size_t error_size) {
  if (strlen(path) >= sizeof path_ || strlen(chip) >= sizeof chip_ ||
      size > MAX_MEMORY) {
    refuse(error, error_size, path, "name too long");
    return false;
  }
  memories_ = memories;
  size_ = size;
  made_ = look_ = lost_ = said_ = false;
  why_[0] = 0;
  snprintf(path_, sizeof path_, "%s", path);
  snprintf(chip_, sizeof chip_, "%s", chip);
  // Looked at by name first: nothing but a regular file is ever opened, so
  // that no FIFO blocks the start and no device is touched.
  for (int tries = 0; tries < 2; tries++) {
    struct stat st;
    int fd;
    if (sys().stat(path, &st) == 0) {
      if (!S_ISREG(st.st_mode))
        return refuse(error, error_size, path, kind_of(st.st_mode));
      fd = sys().open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
      if (fd < 0) {
        bool denied = errno == EACCES || errno == EPERM || errno == EROFS;
        return refuse(error, error_size, path,
                      denied ? "cannot be written; it is left as it is"
                             : "cannot be opened; it is left as it is",
                      errno);
      }
    } else if (errno != ENOENT) {
      return refuse(error, error_size, path, "cannot be read", errno);
    } else {
      char head[MAX_HEADER];
      header(head, sizeof head, chip, size);
      chip_bytes bytes = {head, strlen(head), memories};
      pc::file_content content = {bytes.head_len + size, chip_piece, &bytes};
      bool opened;
      fd = pc::make_file(path, &content, 0666, &opened);
      if (fd < 0 && errno == EEXIST)
        continue;  // made by another program meanwhile: taken as found
      if (fd < 0)
        return refuse(error, error_size, path,
                      opened ? "cannot be created; nothing is left in its place"
                             : "cannot be created",
                      errno);
      if (sys().fstat(fd, &st) != 0) {
        int err = errno;
        pc::unmake_file(fd, path);
        sys().close(fd);
        return refuse(error, error_size, path,
                      "cannot be created; nothing is left in its place", err);
      }
      fd_ = fd;
      made_ = true;
      head_len_ = bytes.head_len;
      dev_ = st.st_dev;
      ino_ = st.st_ino;
      return true;
    }
    if (take(fd, path, chip, error, error_size)) {
      fd_ = fd;
      return true;
    }
    sys().close(fd);
    return false;
  }
  return refuse(error, error_size, path, "cannot be created");
}

// The file let go as another program left it, or as it was when a write
// failed; why is said once.
void chip_file::lose(const char *what, int error) {
  if (error)
    snprintf(why_, sizeof why_, "ALL03_CHIP_FILE=%s: %s (%s)", path_, what,
             strerror(error));
  else
    snprintf(why_, sizeof why_, "ALL03_CHIP_FILE=%s: %s", path_, what);
  sys().close(fd_);  // and the lock with it
  fd_ = -1;
  lost_ = true;
}

// The file as this run left it: at its name, of its size, with the
// memories' bytes, but for the n at offset skip, which the chip has just
// changed and the file is yet to take. False once it is lost.
bool chip_file::look(size_t skip, size_t n) {
  struct stat st, named;
  if (sys().stat(path_, &named) != 0) {
    if (errno == ENOENT)
      lose("removed while the program ran; this run's chip is in no file");
    else
      lose(
          "cannot be read back; this run's chip may not be in it, and nothing "
          "more is written to it",
          errno);
    return false;
  }
  if (named.st_dev != dev_ || named.st_ino != ino_) {
    lose(
        "another file was put at its name while the program ran; that file "
        "is left as it is, and this run's chip is not in it");
    return false;
  }
  if (sys().fstat(fd_, &st) != 0) {
    lose(
        "cannot be read back; this run's chip may not be in it, and nothing "
        "more is written to it",
        errno);
    return false;
  }
  size_t total = head_len_ + size_;
  char head[MAX_HEADER];
  header(head, sizeof head, chip_, size_);
  ssize_t got = (size_t)st.st_size == total ? read_start(fd_, g_file, total)
                                            : (ssize_t)total;
  if (got < 0) {
    lose(
        "cannot be read back; this run's chip may not be in it, and nothing "
        "more is written to it",
        errno);
    return false;
  }
  // Cut while it was read: its size as it is now.
  if ((size_t)got != total && sys().fstat(fd_, &st) != 0)
    st.st_size = got;
  if ((size_t)st.st_size != total) {
    char what[300];
    snprintf(what, sizeof what,
             "changed by another program while this one ran (now %lld bytes, "
             "not %zu); it is left as that program left it, and this run's "
             "chip is not in it",
             (long long)st.st_size, total);
    lose(what);
    return false;
  }
  const uint8_t *in_file = (const uint8_t *)g_file + head_len_;
  size_t end = skip + n < size_ ? skip + n : size_;
  if ((size_t)got != total || memcmp(g_file, head, head_len_) != 0 ||
      memcmp(in_file, memories_, skip) != 0 ||
      memcmp(in_file + end, memories_ + end, size_ - end) != 0) {
    lose(
        "changed by another program while this one ran (its bytes are not "
        "the chip's); it is left as that program left it, and this run's "
        "chip is not in it");
    return false;
  }
  return true;
}

int chip_file::write_whole(void) {
  return pc::write_at(fd_, memories_, size_, (off_t)head_len_);
}

void chip_file::stored(const void *at, size_t n) {
  if (!kept())
    return;
  size_t offset = (size_t)((const uint8_t *)at - memories_);
  if (look_) {
    look_ = false;
    if (!look(offset, n))
      return;
  }
  int err = pc::write_at(fd_, at, n, (off_t)(head_len_ + offset));
  // Once more, whole: a write that failed once leaves nothing short.
  if (err && write_whole() != 0)
    lose(
        "cannot be written; it holds the chip as it was before the write "
        "that failed, or part of that write",
        err);
}

bool chip_file::check(char *error, size_t error_size) {
  if (kept() && look())
    look_ = true;  // and again before the next store
  if (!lost_ || said_)
    return true;
  said_ = true;
  snprintf(error, error_size, "%s", why_);
  return false;
}

void chip_file::abandon(void) {
  if (!kept())
    return;
  if (made_)
    pc::unmake_file(fd_, path_);
  sys().close(fd_);
  fd_ = -1;
}

bool chip_file::close(char *error, size_t error_size) {
  if (kept() && look()) {
    int err = pc::sync_file(fd_);
    if (err)
      lose(
          "cannot be written to its disk; this run's last bytes may not be "
          "in it",
          err);
  }
  if (kept()) {
    sys().close(fd_);  // and the lock with it
    fd_ = -1;
  }
  if (!lost_)
    return true;
  snprintf(error, error_size, "%s", why_);
  return false;
}

}  // namespace sim
