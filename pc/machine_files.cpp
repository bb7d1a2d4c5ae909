// The machine's files: their identities, the outputs' streams over a
// writer that keeps the first error, and the messages.
#include "pc/machine_files.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {
namespace {

enum { FILES = 4, PATH_SIZE = 1024 };

struct machine_file {
  const char *var;
  char path[PATH_SIZE];
  dev_t dev;
  ino_t ino;
  FILE *stream;  // outputs only
  int fd;
  int error;  // the first write's errno that failed, or 0
  bool said;
  bool created;  // by this run
};

const char *g_program = "all03";
machine_file g_files[FILES];
int g_count;
bool g_failed;

// Character devices (terminals, /dev/null) hold nothing of their own.
bool shared_kind(mode_t mode) { return S_ISCHR(mode); }

const machine_file *same_as(const struct stat &st) {
  if (shared_kind(st.st_mode))
    return nullptr;
  for (int i = 0; i < g_count; i++)
    if (g_files[i].dev == st.st_dev && g_files[i].ino == st.st_ino)
      return &g_files[i];
  return nullptr;
}

// The stream's writer: every byte to the file, the first failure kept.
// After a failure the rest is dropped, so that the file stays as it was
// when the failure was said.
ssize_t write_out(void *cookie, const char *buf, size_t size) {
  machine_file *f = (machine_file *)cookie;
  size_t left = size;
  while (left > 0 && !f->error) {
    ssize_t n = write(f->fd, buf, left);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      f->error = n < 0 ? errno : ENOSPC;
      break;
    }
    buf += n;
    left -= (size_t)n;
  }
  return (ssize_t)size;
}

int close_out(void *cookie) {
  machine_file *f = (machine_file *)cookie;
  if (close(f->fd) != 0 && !f->error)
    f->error = errno;
  f->fd = -1;
  return 0;
}

void say_error(machine_file *f) {
  if (!f->error || f->said)
    return;
  f->said = true;
  char text[PATH_SIZE + 200];
  snprintf(text, sizeof text,
           "%s=%s: cannot be written (%s); the file ends short", f->var,
           f->path, strerror(f->error));
  files_fail(text);
}

}  // namespace

void open_standard_files(void) {
  for (int fd = 0; fd <= 2; fd++)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (got >= 0 && got != fd) {
        dup2(got, fd);
        close(got);
      }
    }
}

void files_start(const char *program) {
  g_program = program;
  g_count = 0;
  g_failed = false;
}

bool files_distinct(const char *const *vars, const char *const *names,
                    int count, char *error, size_t size) {
  struct stat st[FILES];
  bool there[FILES];
  for (int i = 0; i < count && i < FILES; i++) {
    there[i] =
        names[i] && stat(names[i], &st[i]) == 0 && !shared_kind(st[i].st_mode);
    for (int j = 0; j < i && there[i]; j++)
      if (there[j] && st[j].st_dev == st[i].st_dev &&
          st[j].st_ino == st[i].st_ino) {
        snprintf(error, size,
                 "%s=%s: the same file as %s=%s; both are left "
                 "as they are",
                 vars[i], names[i], vars[j], names[j]);
        return false;
      }
  }
  return true;
}

void files_note(const char *var, const char *path) {
  struct stat st;
  if (g_count == FILES || stat(path, &st) != 0)
    return;
  machine_file &f = g_files[g_count++];
  f = machine_file();
  f.var = var;
  snprintf(f.path, sizeof f.path, "%s", path);
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  f.fd = -1;
}

FILE *files_open_output(const char *var, const char *path, char *error,
                        size_t size) {
  // No FIFO without a reader holds the start up (O_NONBLOCK), and nothing
  // is cut before it is known what it is.
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  bool created = true;
  int fd = open(path, flags | O_CREAT | O_EXCL, 0666);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = open(path, flags);
    if (fd < 0 && errno == ENOENT)  // a link to a file not made yet
      fd = open(path, flags | O_CREAT, 0666);
  }
  struct stat st;
  if (fd < 0 || g_count == FILES || fstat(fd, &st) != 0) {
    snprintf(error, size, "%s=%s: cannot create the file (%s)", var, path,
             errno == ENXIO ? "a FIFO that no program reads" : strerror(errno));
    if (fd >= 0)
      close(fd);
    return nullptr;
  }
  if (const machine_file *other = same_as(st)) {
    snprintf(error, size, "%s=%s: the same file as %s=%s; neither is written",
             var, path, other->var, other->path);
    if (created)
      unlink(path);
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    snprintf(error, size, "%s=%s: cannot be written (%s)", var, path,
             strerror(errno));
    close(fd);
    return nullptr;
  }
  machine_file &f = g_files[g_count];
  f = machine_file();
  f.var = var;
  snprintf(f.path, sizeof f.path, "%s", path);
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  f.fd = fd;
  f.created = created;
  static const cookie_io_functions_t kWriter = {nullptr, write_out, nullptr,
                                                close_out};
  f.stream = fopencookie(&f, "w", kWriter);
  if (!f.stream) {
    snprintf(error, size, "%s=%s: cannot create the file", var, path);
    close(fd);
    return nullptr;
  }
  g_count++;
  return f.stream;
}

bool files_hold(const char *name) {
  struct stat st;
  return stat(name, &st) == 0 && same_as(st) != nullptr;
}

bool files_other_than(const char *name, const char *var, char *error,
                      size_t size) {
  struct stat st;
  const machine_file *other = stat(name, &st) == 0 ? same_as(st) : nullptr;
  if (other)
    snprintf(error, size, "%s=%s: the same file as %s=%s; neither is written",
             var, name, other->var, other->path);
  return other == nullptr;
}

// Each file of the machine that is open.
template <typename Action>
static void each_open(Action act) {
  for (int i = 0; i < g_count; i++)
    if (g_files[i].stream)
      act(g_files[i]);
}

void files_flush(void) {
  each_open([](machine_file &f) {
    fflush(f.stream);
    say_error(&f);
  });
}

void files_close(void) {
  each_open([](machine_file &f) {
    fclose(f.stream);
    f.stream = nullptr;
    say_error(&f);
  });
}

void files_abandon(void) {
  each_open([](machine_file &f) {
    fclose(f.stream);
    f.stream = nullptr;
    if (f.created)
      unlink(f.path);
  });
  g_count = 0;
}

void files_fail(const char *message) {
  g_failed = true;
  fprintf(stderr, "%s: %s\n", g_program, message);
}

bool files_failed(void) { return g_failed; }

}  // namespace pc
