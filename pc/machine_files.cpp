// The machine's files: their identities, the outputs' streams over a
// writer that keeps the first error, and the messages. What they change
// they change through pc/file_change.h.
#include "pc/machine_files.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/file_change.h"
#include "pc/file_syscalls.h"
#include "sim/message_lines.h"

namespace pc {
namespace {

enum { FILES = 4, PATH_SIZE = 1024 };

struct machine_file {
  const char *var;
  char path[PATH_SIZE];
  char made_as[PATH_SIZE];  // outputs: the name, its links followed
  dev_t dev;
  ino_t ino;
  FILE *stream;  // outputs only
  int fd;
  int error;        // the first write's errno that failed, or 0
  int close_error;  // its close's, when every write went in
  // Its old content is cut at its first write or at its close, so that a
  // start refused after it was opened leaves it as it was.
  bool cut;
  bool kept;  // the cut failed: it holds its old content
  bool said;
  bool created;  // by this run
};

const char *g_program = "all03";
machine_file g_files[FILES];
int g_count;
bool g_failed;
bool (*g_ending)(void);

const struct file_syscalls &sys(void) { return *host_file_syscalls(); }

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
// The old content cut, once, before the run's first byte goes in.
void cut_once(machine_file *f) {
  if (f->cut || f->error)
    return;
  f->cut = true;
  f->error = cut_output(f->fd);
  f->kept = f->error != 0;
}

ssize_t write_out(void *cookie, const char *buf, size_t size) {
  machine_file *f = (machine_file *)cookie;
  cut_once(f);
  size_t left = size;
  while (left > 0 && !f->error) {
    ssize_t n = write_output(f->fd, buf, left);
    // A signal that interrupted a write that waited (a full pipe) and
    // ends the run: the output stops here.
    bool interrupted = n < 0 ? errno == EINTR : (size_t)n < left;
    if (interrupted && g_ending && g_ending()) {
      f->error = EINTR;
      break;
    }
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
  if (sys().close(f->fd) != 0 && !f->error)
    f->close_error = errno;
  f->fd = -1;
  return 0;
}

// Every write went in where only the close failed: the file system may
// have lost some of them since.
void say_error(machine_file *f) {
  if ((!f->error && !f->close_error) || f->said)
    return;
  f->said = true;
  char text[PATH_SIZE + 200];
  if (f->kept)
    snprintf(text, sizeof text,
             "%s=%s: cannot be written (%s); it is left as it was", f->var,
             f->path, strerror(f->error));
  else if (f->error)
    snprintf(text, sizeof text,
             "%s=%s: cannot be written (%s); the file ends short", f->var,
             f->path, strerror(f->error));
  else
    snprintf(text, sizeof text,
             "%s=%s: cannot be closed (%s); it may end short", f->var, f->path,
             strerror(f->close_error));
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

void files_stop_when(bool (*ending)(void)) { g_ending = ending; }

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
    there[i] = names[i] && sys().stat(names[i], &st[i]) == 0 &&
               !shared_kind(st[i].st_mode);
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

bool files_output_allowed(const char *var, const char *path,
                          const output_kind &kind, char *error, size_t size) {
  char why[PATH_SIZE];
  if (output_allowed(path, kind, why, sizeof why))
    return true;
  snprintf(error, size, "%s=%s: %s", var, path, why);
  return false;
}

void files_note(const char *var, const char *path) {
  struct stat st;
  if (g_count == FILES || sys().stat(path, &st) != 0)
    return;
  machine_file &f = g_files[g_count++];
  f = machine_file();
  f.var = var;
  snprintf(f.path, sizeof f.path, "%s", path);
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  f.fd = -1;
}

FILE *files_open_output(const char *var, const char *path,
                        const output_kind &kind, char *error, size_t size) {
  if (g_count == FILES) {
    snprintf(error, size, "%s=%s: cannot create the file", var, path);
    return nullptr;
  }
  machine_file &f = g_files[g_count];
  f = machine_file();
  char why[PATH_SIZE];
  f.fd = open_output(path, &f.created, f.made_as, sizeof f.made_as, why,
                     sizeof why);
  struct stat st;
  if (f.fd >= 0 && sys().fstat(f.fd, &st) != 0) {
    snprintf(why, sizeof why, "cannot create the file (%s)", strerror(errno));
    if (f.created)
      unmake_file(f.fd, f.made_as);
    sys().close(f.fd);
    f.fd = -1;
  }
  if (f.fd < 0) {
    snprintf(error, size, "%s=%s: %s", var, path, why);
    return nullptr;
  }
  // Another of the machine's files by another name, or a file of another
  // kind: left as it is, and what this run made of it removed.
  const machine_file *other = same_as(st);
  bool own = !other && output_own(f.fd, f.made_as, kind, why, sizeof why);
  if (other)
    snprintf(error, size, "%s=%s: the same file as %s=%s; neither is written",
             var, path, other->var, other->path);
  else if (!own)
    snprintf(error, size, "%s=%s: %s", var, path, why);
  if (other || !own) {
    if (f.created)
      unmake_file(f.fd, f.made_as);
    sys().close(f.fd);
    return nullptr;
  }
  f.var = var;
  snprintf(f.path, sizeof f.path, "%s", path);
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  f.cut = f.created;  // empty already
  static const cookie_io_functions_t kWriter = {nullptr, write_out, nullptr,
                                                close_out};
  f.stream = fopencookie(&f, "w", kWriter);
  if (!f.stream) {
    snprintf(error, size, "%s=%s: cannot create the file", var, path);
    if (f.created)
      unmake_file(f.fd, f.made_as);
    sys().close(f.fd);
    return nullptr;
  }
  g_count++;
  return f.stream;
}

bool files_hold(const char *name) {
  struct stat st;
  return sys().stat(name, &st) == 0 && same_as(st) != nullptr;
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
    fflush(f.stream);
    cut_once(&f);  // a run that wrote nothing to it
    fclose(f.stream);
    f.stream = nullptr;
    say_error(&f);
  });
}

void files_abandon(void) {
  each_open([](machine_file &f) {
    if (f.created)
      unmake_file(f.fd, f.made_as);
    fclose(f.stream);
    f.stream = nullptr;
  });
  g_count = 0;
}

void files_fail(const char *message) {
  g_failed = true;
  sim::print_message(stderr, "%s: %s", g_program, message);
}

bool files_failed(void) { return g_failed; }

}  // namespace pc
