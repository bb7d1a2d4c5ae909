// Image files on Linux: what a name is, found with stat so that nothing
// blocks on a FIFO, the load's open, and the save, which the one place of
// the Linux hosts' file changes makes (pc/file_change.h: the rules it
// follows). The machine's own files are no image files.
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include "pc/file_change.h"
#include "pc/file_syscalls.h"
#include "pc/machine.h"
#include "platform/platform.h"

int plat_file_kind(const char *name) {
  struct stat st;
  if (host_file_syscalls()->stat(name, &st) != 0)
    return PLAT_FILE_NONE;
  if (S_ISREG(st.st_mode))
    return PLAT_FILE_REGULAR;
  return pc::named_device(st) ? PLAT_FILE_DEVICE : PLAT_FILE_OTHER;
}

// The machine's own files (the chip file, the trace, the waveform, the
// reports) are no image files: a load or a save of one fails as an open.
FILE *plat_fopen(const char *name, const char *mode) {
  if (pc::machine_file(name)) {
    errno = EBUSY;
    return nullptr;
  }
  return host_file_syscalls()->fopen(name, mode);
}

static unsigned content_piece(const void *ctx, unsigned long at, char *to,
                              unsigned room) {
  const struct plat_content *c = (const struct plat_content *)ctx;
  return c->piece(c->ctx, at, to, room);
}

int plat_save_file(const char *name, const struct plat_content *c,
                   struct plat_save *s) {
  // In the order of pc::save_outcome.
  static const int kOutcome[] = {PLAT_SAVED, PLAT_SAVE_NO_FILE, PLAT_SAVE_CUT,
                                 PLAT_SAVE_KEPT, PLAT_SAVE_NO_ROOM};
  s->written = 0;
  s->existed = false;
  s->other[0] = 0;
  if (pc::machine_file(name))
    return PLAT_SAVE_NO_FILE;
  pc::file_content content = {c->size, content_piece, c};
  pc::save_report r;
  int outcome = pc::save_file(name, &content, &r);
  s->written = (unsigned)r.written;
  s->existed = r.existed;
  snprintf(s->other, sizeof s->other, "%s", r.left);
  return kOutcome[outcome];
}
