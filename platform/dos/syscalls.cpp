// The system calls newlib is built on, over DOS file handles (INT 21h).
// As in DOS C libraries a handle is in text mode unless it was opened with
// O_BINARY ("rb", "wb"): a line feed written to it leaves as CR LF, and
// reading drops the CR and stops at Ctrl-Z. Standard input, output and
// error are in text mode.
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos.h"

// Given to newlib's build too, which passes it to open for "b".
#ifndef O_BINARY
#error "O_BINARY must be defined on the command line"
#endif

enum { MAX_HANDLES = 20, CTRL_Z = 0x1A, DEVICE_BIT = 0x80 };
// One DOS read or write moves at most 0xFFFF bytes (CX).
enum { MAX_TRANSFER = 0xFFF0 };

static bool g_binary[MAX_HANDLES];
static bool g_text_eof[MAX_HANDLES];

static int fail(int error) {
  errno = error;
  return -1;
}

static int dos_error(uint16_t code) {
  switch (code) {
    case 2:
    case 3:
      return fail(ENOENT);
    case 4:
      return fail(EMFILE);
    case 5:
      return fail(EACCES);
    case 6:
      return fail(EBADF);
    default:
      return fail(EIO);
  }
}

static int result(dos_result r) { return r.ok ? r.ax : dos_error(r.ax); }

static bool text_mode(int fd) {
  return fd < 0 || fd >= MAX_HANDLES || !g_binary[fd];
}

static int raw_open(const char *name, uint16_t service, uint16_t mode) {
  return result(dos_name_call((uint16_t)(service << 8 | mode), name));
}

extern "C" int open(const char *name, int flags, ...) {
  uint16_t mode = (uint16_t)(flags & O_ACCMODE);
  int fd = -1;
  if ((flags & O_CREAT) && (flags & O_EXCL)) {
    fd = raw_open(name, DOS_OPEN, 0);
    if (fd >= 0) {
      close(fd);
      return fail(EEXIST);
    }
  }
  if (!(flags & O_TRUNC) || !(flags & O_CREAT))
    fd = raw_open(name, DOS_OPEN, mode);
  if (fd < 0 && (flags & O_CREAT))
    fd = raw_open(name, DOS_CREATE, 0);
  if (fd < 0)
    return -1;
  if (fd < MAX_HANDLES) {
    g_binary[fd] = (flags & O_BINARY) != 0;
    g_text_eof[fd] = false;
  }
  return fd;
}

extern "C" int close(int fd) {
  dos_result r = dos_call(DOS_CLOSE << 8, (uint16_t)fd, 0, 0);
  if (!r.ok)
    return dos_error(r.ax);
  if (fd >= 0 && fd < MAX_HANDLES)
    g_binary[fd] = false;
  return 0;
}

static int raw_read(int fd, void *buf, size_t n) {
  return result(dos_read((uint16_t)fd, buf, (uint16_t)n));
}

static int raw_write(int fd, const void *buf, size_t n) {
  return result(dos_write((uint16_t)fd, buf, (uint16_t)n));
}

extern "C" int read(int fd, void *buf, size_t n) {
  if (n > MAX_TRANSFER)
    n = MAX_TRANSFER;
  if (!text_mode(fd))
    return raw_read(fd, buf, n);
  char *p = (char *)buf;
  for (;;) {
    if (fd < MAX_HANDLES && g_text_eof[fd])
      return 0;
    int got = raw_read(fd, p, n);
    if (got <= 0)
      return got;
    int kept = 0;
    for (int i = 0; i < got; i++) {
      if (p[i] == CTRL_Z) {
        if (fd < MAX_HANDLES)
          g_text_eof[fd] = true;
        break;
      }
      if (p[i] != '\r')
        p[kept++] = p[i];
    }
    if (kept > 0 || (fd < MAX_HANDLES && g_text_eof[fd]))
      return kept;
  }
}

extern "C" int write(int fd, const void *buf, size_t n) {
  if (n > MAX_TRANSFER)
    n = MAX_TRANSFER;
  if (!text_mode(fd))
    return raw_write(fd, buf, n);
  const char *p = (const char *)buf;
  char line[128];
  size_t done = 0;
  while (done < n) {
    size_t used = 0, taken = 0;
    while (done + taken < n && used + 2 <= sizeof line) {
      char c = p[done + taken++];
      if (c == '\n')
        line[used++] = '\r';
      line[used++] = c;
    }
    int put = raw_write(fd, line, used);
    if (put < 0)
      return done ? (int)done : -1;
    if ((size_t)put < used)
      return (int)done;  // disk full
    done += taken;
  }
  return (int)n;
}

extern "C" off_t lseek(int fd, off_t offset, int whence) {
  uint32_t o = (uint32_t)offset;
  dos_result r = dos_call((uint16_t)(DOS_SEEK << 8 | (whence & 0xFF)),
                          (uint16_t)fd, (uint16_t)(o >> 16), (uint16_t)o);
  if (!r.ok)
    return dos_error(r.ax);
  if (fd >= 0 && fd < MAX_HANDLES)
    g_text_eof[fd] = false;
  return (off_t)(((uint32_t)r.dx << 16) | r.ax);
}

static int device_info(int fd) {
  dos_result r = dos_call(DOS_IOCTL << 8, (uint16_t)fd, 0, 0);
  if (!r.ok)
    return dos_error(r.ax);
  return r.dx;
}

extern "C" int isatty(int fd) {
  int info = device_info(fd);
  return info >= 0 && (info & DEVICE_BIT) ? 1 : 0;
}

extern "C" int fstat(int fd, struct stat *st) {
  int info = device_info(fd);
  if (info < 0)
    return -1;
  memset(st, 0, sizeof *st);
  st->st_mode = (info & DEVICE_BIT) ? S_IFCHR : S_IFREG;
  return 0;
}

// The heap lies between the static data and the stack's reserve; the
// linker script places the bounds.
extern "C" char __heap_start[], __heap_end[];
static char *g_brk = __heap_start;

extern "C" void *sbrk(ptrdiff_t incr) {
  if (incr > __heap_end - g_brk || incr < __heap_start - g_brk) {
    errno = ENOMEM;
    return (void *)-1;
  }
  char *old = g_brk;
  g_brk += incr;
  return old;
}

extern "C" int getpid(void) { return 1; }

// An assertion of the C library that fails (dtoa's, when the heap runs
// out) ends the program as abort would, with the status DOS C libraries
// give it; newlib's own would bring printf's integer variant and the
// signal table into the code segment, which has no room for them.
extern "C" void __assert_func(const char *, int, const char *, const char *) {
  static const char kMessage[] = "assertion failed\r\n";
  write(2, kMessage, sizeof kMessage - 1);
  _exit(3);
}

// remove() comes here.
extern "C" int unlink(const char *name) {
  return result(dos_name_call(DOS_DELETE << 8, name)) < 0 ? -1 : 0;
}

// abort ends up here: the status DOS C libraries give it.
extern "C" int kill(int, int) { _exit(3); }
