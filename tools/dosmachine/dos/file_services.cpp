// DOS INT 21h's file services as DOS 3.3 gives them, on drive C:, the
// folder the machine runs in: create (3Ch), create new (5Bh), create a
// file of a name of DOS's own (5Ah), open (3Dh), delete (41h), attributes
// (43h), rename (56h) and the free space (36h) on a name or a drive
// (name_services.cpp); close (3Eh), read (3Fh), write (40h; a write of
// nothing cuts or grows the file to where it stands), seek (42h) and
// device information (44h/00h) on a handle (handle_services.cpp). Names as
// DOS parses them (drive/names.cpp); CON is the console, NUL and the other
// device names take what is written and give nothing. The drive's
// conditions put in on purpose (drive/conditions.cpp) apply: a critical
// error before each access of the disk, the free space and directory
// entries counted, a call made to fail. The host's files are reached
// through the drive's store (drive/store.cpp), which keeps each change of
// the program's aside until it is over: the file services change nothing
// on the host themselves.
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/dos/services.h"
#include "tools/dosmachine/product/product.h"

namespace dosm {

bool drive_serves(machine &m, disk_area area, bool write, bool *ignored) {
  switch (disk_access(m, area, write)) {
    case ACCESS_GO:
      return true;
    case ACCESS_IGNORED:
      *ignored = true;
      return false;
    case ACCESS_FAILED:
      dos_error(m, DOS_ERR_FAILED);
      return false;
    case ACCESS_STOPPED:
      return false;
  }
  return false;
}

void set_file_attributes(drive_file *f, uint16_t attributes) {
  struct stat st;
  if (drive_file_stat(f, &st))
    drive_file_chmod(f, attributes_mode(st.st_mode, attributes));
}

void dos_ok(machine &m, uint16_t ax) {
  set_reg16(m, UC_X86_REG_AX, ax);
  set_carry(m, false);
}

void dos_error(machine &m, uint16_t code) {
  set_reg16(m, UC_X86_REG_AX, code);
  set_carry(m, true);
}

file_call call_of(const file_call_row *rows, size_t n, uint8_t service) {
  for (size_t i = 0; i < n; i++)
    if (rows[i].service == service)
      return rows[i].serve;
  return nullptr;
}

bool file_service(machine &m, uint8_t service) {
  file_call serve = name_service(service);
  bool on_handle = !serve;
  if (on_handle)
    serve = handle_service(service);
  if (!serve)
    return false;
  if (service == DOS_IOCTL &&
      (reg16(m, UC_X86_REG_AX) & 0xFF) != DOS_IOCTL_INFO)
    return false;
  // Calls on a handle count only where it is a file of the disk: a write
  // to the console is none, and it ends a change of the disk's.
  bool on_disk = !on_handle || handle_on_file(reg16(m, UC_X86_REG_BX));
  if (!on_disk)
    change_over();
  planned_fault fault;
  if (on_disk) {
    drive_call_begins();
    fault = disk_call_begins(service);
  }
  if (fault.error && service != DOS_CLOSE) {
    // 36h has no error of its own but AX FFFFh.
    dos_error(m, service == DOS_FREE_SPACE ? 0xFFFF : fault.error);
  } else {
    serve(m, fault);
  }
  if (on_disk && m.running)
    disk_call_ends(m, service);
  if (on_disk)
    drive_call_ends();
  return true;
}

}  // namespace dosm
