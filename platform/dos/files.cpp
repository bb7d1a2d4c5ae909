// Image files on DOS: what a name is (DOS opens neither a directory nor a
// name that does not exist; a device says so to IOCTL), and the new file of
// a save, ALL03SAV.TMP in the target's directory, put in place by deleting
// the old file and renaming the new one: DOS renames onto no existing
// file.
#include <stdio.h>
#include <string.h>

#include "platform/dos/dos.h"
#include "platform/platform.h"

enum { DEVICE_BIT = 0x80 };

static const char kNewFile[] = "ALL03SAV.TMP";

int plat_file_kind(const char *name) {
  dos_result r = dos_open(DOS_OPEN << 8, name);
  if (!r.ok)
    return PLAT_FILE_NONE;
  uint16_t handle = r.ax;
  dos_result info = dos_call(DOS_IOCTL << 8, handle, 0, 0);
  dos_call(DOS_CLOSE << 8, handle, 0, 0);
  return info.ok && (info.dx & DEVICE_BIT) ? PLAT_FILE_DEVICE
                                           : PLAT_FILE_REGULAR;
}

FILE *plat_fopen(const char *name, const char *mode) {
  return fopen(name, mode);
}

bool plat_remove(const char *name) { return remove(name) == 0; }

// No formatted print here: the 16-bit code segment has no room for
// another copy of its code.
bool plat_new_file_name(const char *name, char *new_name, unsigned size) {
  unsigned dir = 0;
  for (unsigned i = 0; name[i]; i++)
    if (name[i] == '\\' || name[i] == '/' || name[i] == ':')
      dir = i + 1;
  if (dir + sizeof kNewFile > size)
    return false;
  memcpy(new_name, name, dir);
  memcpy(new_name + dir, kNewFile, sizeof kNewFile);
  return true;
}

bool plat_replace_file(const char *new_name, const char *name) {
  dos_open(DOS_DELETE << 8, name);  // none there is fine
  return dos_rename(new_name, name).ok;
}
