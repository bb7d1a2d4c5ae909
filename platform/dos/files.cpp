// Image files on DOS. What a name is: DOS opens neither a directory nor a
// name that does not exist, and a device says so to IOCTL. A save writes
// over no file of the user's but the one named:
// - a name that names nothing is made with service 5Bh, which fails where
//   a file of that name exists, and deleted again when its content could
//   not be written whole;
// - an existing file is opened for writing first, which refuses a
//   read-only file as the plain open would, and its attributes read (43h).
//   Its new content goes to a new file, the first free name of
//   ALL03$00.TMP to ALL03$FF.TMP in its directory, made with 5Bh and the
//   old file's hidden, system and archive bits; the old file then takes
//   the next free name of the sequence, the new one the old one's name,
//   and the old one is deleted. A failed step puts the old file back.
// - where no new file can be made (no free directory entry) or the disk
//   has no room for a second copy, the new content is written over the old
//   in place, once the free space of the drive (36h) shows that it fits.
// A step whose failure would do harm if it were given up (putting the old
// file back, deleting a file of the save's own, a write over the old
// content) is tried again, as DOS's Retry would, up to TRIES times in
// all; a step before anything is changed is not: the save stops there.
// While the program runs, INT 24h answers a disk error with Fail, so that
// the call returns error 53h and nothing asks the user (breaks.cpp).
// No formatted print here: the 16-bit code segment has no room for
// another copy of its code.
#include <stdio.h>
#include <string.h>

#include "platform/dos/dos.h"
#include "platform/platform.h"

enum { DEVICE_BIT = 0x80, FOR_WRITING = 1, SEEK_END_OF = 2, TRIES = 3 };
// Each write is one DOS call of at most this much: the 32-bit build's
// transfer buffer holds as much, and a short count then means a full disk.
static const unsigned PIECE = 4096;
static char g_piece[PIECE];

static const char kSequence[] = "ALL03$00.TMP";
enum { DIGITS = 6, SEQUENCE = 256 };
static const char kHex[] = "0123456789ABCDEF";

// The save's way when no new copy can be made.
static const int IN_PLACE = -1;

static bool close_handle(uint16_t handle) {
  return dos_call(DOS_CLOSE << 8, handle, 0, 0).ok;
}

static bool seek_to(uint16_t handle, unsigned long at) {
  return dos_call(DOS_SEEK << 8, handle, (uint16_t)(at >> 16), (uint16_t)at).ok;
}

// The kind of what name names; the DOS error when it names nothing DOS
// opens.
static int kind_of(const char *name, uint16_t *error) {
  dos_result r = dos_name_call(DOS_OPEN << 8, name);
  *error = r.ax;
  if (!r.ok)
    return PLAT_FILE_NONE;
  dos_result info = dos_call(DOS_IOCTL << 8, r.ax, 0, 0);
  close_handle(r.ax);
  return info.ok && (info.dx & DEVICE_BIT) ? PLAT_FILE_DEVICE
                                           : PLAT_FILE_REGULAR;
}

int plat_file_kind(const char *name) {
  uint16_t error;
  return kind_of(name, &error);
}

FILE *plat_fopen(const char *name, const char *mode) {
  return fopen(name, mode);
}

static void copy_name(char *to, const char *from) {
  size_t n = strlen(from);
  if (n >= PLAT_OTHER_SIZE)
    n = PLAT_OTHER_SIZE - 1;
  memcpy(to, from, n);
  to[n] = 0;
}

// A file of the save's own deleted; one that stays is named.
static void remove_own(const char *name, struct plat_save *s) {
  for (int t = 0; t < TRIES; t++)
    if (dos_name_call(DOS_DELETE << 8, name).ok)
      return;
  copy_name(s->other, name);
}

static bool rename_retried(const char *from, const char *to) {
  for (int t = 0; t < TRIES; t++)
    if (dos_rename(from, to).ok)
      return true;
  return false;
}

// The content from where the handle stands, one DOS call a piece; true
// when all of it was taken. *full: the disk took less without an error.
// With again, a piece DOS fails or takes less of is written again from
// its start, TRIES times in all; *done counts what is in the file.
static bool write_image(uint16_t handle, const struct plat_content *c,
                        unsigned *done, bool *full, bool again) {
  *done = 0;
  *full = false;
  while (*done < c->size) {
    unsigned long left = c->size - *done;
    unsigned part =
        c->piece(c->ctx, *done, g_piece, left < PIECE ? (unsigned)left : PIECE);
    for (int t = 1;; t++) {
      dos_result r = dos_write(handle, g_piece, (uint16_t)part);
      if (r.ok && r.ax == part)
        break;
      *full = r.ok;
      if (!again || t == TRIES || !seek_to(handle, *done)) {
        *done += r.ok ? r.ax : 0;
        return false;
      }
    }
    *done += part;
  }
  return true;
}

// Written whole and closed.
static bool put_image(uint16_t handle, const struct plat_content *c,
                      bool *full) {
  unsigned done;
  bool ok = write_image(handle, c, &done, full, false);
  return close_handle(handle) && ok;
}

// A name that named nothing.
static int save_new(const char *name, const struct plat_content *c,
                    struct plat_save *s) {
  dos_result r = dos_name_call(DOS_CREATE_NEW << 8, name);
  if (!r.ok)
    return PLAT_SAVE_NO_FILE;
  bool full;
  if (put_image(r.ax, c, &full)) {
    s->written = (unsigned)c->size;
    return PLAT_SAVED;
  }
  remove_own(name, s);
  return full ? PLAT_SAVE_NO_ROOM : PLAT_SAVE_KEPT;
}

// The length of the directory part of a name: up to its last '\', '/' or
// ':'.
static unsigned directory_length(const char *name) {
  unsigned dir = 0;
  for (unsigned i = 0; name[i]; i++)
    if (name[i] == '\\' || name[i] == '/' || name[i] == ':')
      dir = i + 1;
  return dir;
}

// The n-th name of the sequence in the directory of name.
static void sequence_name(char *to, const char *name, unsigned dir,
                          unsigned n) {
  memcpy(to, name, dir);
  memcpy(to + dir, kSequence, sizeof kSequence);
  to[dir + DIGITS] = kHex[n >> 4 & 15];
  to[dir + DIGITS + 1] = kHex[n & 15];
}

// The new content beside the old file, made with its attributes, then in
// its place.
static int save_beside(const char *name, const struct plat_content *c,
                       struct plat_save *s, uint16_t attributes) {
  char fresh[PLAT_OTHER_SIZE], kept[PLAT_OTHER_SIZE];
  unsigned dir = directory_length(name), n = 0;
  if (dir + sizeof kSequence > sizeof fresh)
    return IN_PLACE;
  dos_result r;
  do {
    sequence_name(fresh, name, dir, n);
    r = dos_name_call(DOS_CREATE_NEW << 8, fresh, attributes & DOS_ATTR_KEPT);
  } while (!r.ok && r.ax == DOS_ERR_EXISTS && ++n < SEQUENCE);
  // A disk error is no want of room: the plain way would meet it too.
  if (!r.ok)
    return r.ax == DOS_ERR_FAILED ? PLAT_SAVE_NO_FILE : IN_PLACE;
  bool full;
  if (!put_image(r.ax, c, &full)) {
    remove_own(fresh, s);
    return full ? IN_PLACE : PLAT_SAVE_KEPT;
  }
  // 56h renames onto no name that exists: the old file takes a free one.
  do {
    sequence_name(kept, name, dir, ++n);
    r = dos_rename(name, kept);
  } while (!r.ok && r.ax == DOS_ERR_DENIED && n + 1 < SEQUENCE);
  if (!r.ok) {
    remove_own(fresh, s);
    return PLAT_SAVE_KEPT;
  }
  if (!dos_rename(fresh, name).ok) {
    bool back = rename_retried(kept, name);
    remove_own(fresh, s);
    if (back)
      return PLAT_SAVE_KEPT;
    copy_name(s->other, kept);
    return PLAT_SAVE_MOVED;
  }
  remove_own(kept, s);
  s->written = (unsigned)c->size;
  return PLAT_SAVED;
}

// Whether len bytes fit where the open file is: the clusters they take
// beyond the file's own against the free clusters of its drive; -1 where
// DOS does not tell.
static int fits(const char *name, uint16_t handle, unsigned long len) {
  dos_result end = dos_call(DOS_SEEK << 8 | SEEK_END_OF, handle, 0, 0);
  bool back = seek_to(handle, 0);
  uint16_t drive =
      name[0] && name[1] == ':' ? (uint16_t)((name[0] | 0x20) - 'a' + 1) : 0;
  dos_result space = dos_call(DOS_FREE_SPACE << 8, 0, 0, drive);
  uint32_t cluster = (uint32_t)space.ax * space.cx;
  if (!end.ok || !back || space.ax == 0xFFFF || cluster == 0)
    return -1;
  uint32_t size = (uint32_t)end.dx << 16 | end.ax;
  uint32_t need = (len + cluster - 1) / cluster;
  uint32_t own = (size + cluster - 1) / cluster;
  return need <= own || need - own <= space.bx;
}

// Over the old content, as the plain open and write would; a write of
// nothing cuts the file where it stands. A device takes it as it comes.
static int save_in_place(const char *name, const struct plat_content *c,
                         struct plat_save *s, bool device) {
  dos_result r = dos_name_call(DOS_OPEN << 8 | FOR_WRITING, name);
  if (!r.ok)
    return PLAT_SAVE_NO_FILE;
  uint16_t handle = r.ax;
  int room = device ? 1 : fits(name, handle, c->size);
  if (room <= 0) {
    close_handle(handle);
    return room ? PLAT_SAVE_KEPT : PLAT_SAVE_NO_ROOM;
  }
  bool full;
  bool ok = write_image(handle, c, &s->written, &full, true);
  for (int t = 0; ok && !device && !dos_write(handle, "", 0).ok; t++)
    ok = t + 1 < TRIES;
  ok = close_handle(handle) && ok;
  if (ok)
    return PLAT_SAVED;
  return s->written || device ? PLAT_SAVE_CUT : PLAT_SAVE_KEPT;
}

int plat_save_file(const char *name, const struct plat_content *c,
                   struct plat_save *s) {
  s->written = 0;
  s->existed = false;
  s->other[0] = 0;
  uint16_t error;
  int kind = kind_of(name, &error);
  if (kind == PLAT_FILE_NONE)
    return error == DOS_ERR_NOT_FOUND ? save_new(name, c, s)
                                      : PLAT_SAVE_NO_FILE;
  if (kind == PLAT_FILE_DEVICE)
    return save_in_place(name, c, s, true);
  s->existed = true;
  dos_result attributes = dos_name_call(DOS_ATTRIBUTES << 8, name);
  dos_result r = dos_name_call(DOS_OPEN << 8 | FOR_WRITING, name);
  if (!attributes.ok || !r.ok) {
    if (r.ok)
      close_handle(r.ax);
    return PLAT_SAVE_NO_FILE;
  }
  close_handle(r.ax);
  int result = save_beside(name, c, s, attributes.cx);
  return result != IN_PLACE ? result : save_in_place(name, c, s, false);
}
