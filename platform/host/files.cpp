// Image files on Linux: what a name is, found with stat so that nothing
// blocks on a FIFO, and the new file of a save, beside the file it
// replaces (or beside a link's target), moved into place with rename.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "pc/machine.h"
#include "platform/host/file_syscalls.h"
#include "platform/platform.h"

static const struct file_syscalls kLibrary = {fopen, remove, rename, stat,
                                              lstat};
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
  if (pc::machine_file(name))
    return PLAT_FILE_OTHER;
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

bool plat_remove(const char *name) { return g_sys->remove(name) == 0; }

// A link is replaced at its target, so that it stays a link.
static void target_of(const char *name, char *target, size_t size) {
  char resolved[PATH_MAX];
  struct stat st;
  if (g_sys->lstat(name, &st) == 0 && S_ISLNK(st.st_mode) &&
      realpath(name, resolved))
    snprintf(target, size, "%s", resolved);
  else
    snprintf(target, size, "%s", name);
}

bool plat_new_file_name(const char *name, char *new_name, unsigned size) {
  char target[PATH_MAX];
  target_of(name, target, sizeof target);
  const char *slash = strrchr(target, '/');
  int dir = slash ? (int)(slash - target + 1) : 0;
  int n = snprintf(new_name, size, "%.*s.%s.%d.saving", dir, target,
                   target + dir, (int)getpid());
  return n > 0 && (unsigned)n < size;
}

bool plat_replace_file(const char *new_name, const char *name) {
  char target[PATH_MAX];
  target_of(name, target, sizeof target);
  return g_sys->rename(new_name, target) == 0;
}
