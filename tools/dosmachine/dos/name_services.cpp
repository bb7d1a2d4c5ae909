// The file services on a name: create (3Ch), create new (5Bh), create a
// file of a name of DOS's own (5Ah), open (3Dh), delete (41h), rename
// (56h), the attributes (43h); and the free space of a drive (36h).
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include "pc/machine.h"
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/dos/services.h"

namespace dosm {

namespace {

const uint32_t SECTOR = 512;
const uint16_t MOST_CLUSTERS = 0xFFFE;  // what 16 bits show of a count
const size_t NAME_MAX_BYTES = 128;      // read of a name in memory

// The name at seg:off, up to its NUL.
std::string name_at(machine &m, int seg, int off) {
  std::string s;
  for (size_t i = 0; i < NAME_MAX_BYTES; i++) {
    char c;
    uc_mem_read(m.uc, linear(reg16(m, seg), (uint16_t)(reg16(m, off) + i)), &c,
                1);
    if (!c)
      break;
    s += c;
  }
  return s;
}

// A name resolved for a call; false (the error given) when it is over.
// The machine's own files (the chip file, the trace, the waveform, the
// reports) are none of the program's: access to them is denied.
bool resolve(machine &m, int seg, int off, dos_name *n) {
  uint16_t e = parse_dos_name(name_at(m, seg, off), n);
  if (!e && pc::machine_file(n->host.c_str()))
    e = DOS_ERR_DENIED;
  if (e)
    dos_error(m, e);
  return e == 0;
}

// The size DOS sees of a name's file.
uint64_t size_of(const dos_name &n) {
  struct stat st;
  return drive_stat(n, &st) ? (uint64_t)st.st_size : 0;
}

// The error of a call, and false.
bool refuse(machine &m, uint16_t code) {
  dos_error(m, code);
  return false;
}

// 3Ch, 5Bh and 5Ah's creation: attributes in CX; exclusive: the name must
// be free. Ignore is not offered for a directory's entry.
bool create(machine &m, const dos_name &n, bool exclusive) {
  uint16_t attributes = reg16(m, UC_X86_REG_CX);
  if (n.kind == NAME_CONSOLE || n.kind == NAME_NULL) {
    give_device_handle(m, n.kind);
    return true;
  }
  bool ignored = false;
  if (!drive_serves(m, AREA_DIRECTORY, true, &ignored))
    return false;
  if (attributes & (DOS_ATTR_VOLUME | DOS_ATTR_DIRECTORY))
    return refuse(m, DOS_ERR_DENIED);
  if (n.kind == NAME_DIRECTORY)
    return refuse(m, exclusive ? DOS_ERR_EXISTS : DOS_ERR_DENIED);
  if (n.kind == NAME_FILE) {
    if (exclusive)
      return refuse(m, DOS_ERR_EXISTS);
    if (dos_attributes(n) & DOS_ATTR_READ_ONLY)
      return refuse(m, DOS_ERR_DENIED);
    disk_resize(size_of(n), 0);
  } else if (!disk_take_entry()) {
    return refuse(m, DOS_ERR_DENIED);  // no free directory entry
  }
  drive_file *f = drive_create(n);
  if (!f) {
    if (n.kind == NAME_NONE)
      disk_give_entry();
    return refuse(m, DOS_ERR_DENIED);
  }
  set_file_attributes(f, attributes & ~DOS_ATTR_READ_ONLY);
  give_file_handle(m, f, attributes & DOS_ATTR_READ_ONLY);
  return true;
}

void create_named(machine &m, bool exclusive) {
  dos_name n;
  if (resolve(m, UC_X86_REG_DS, UC_X86_REG_DX, &n))
    create(m, n, exclusive);
}

void create_file(machine &m, const planned_fault &) { create_named(m, false); }
void create_new_file(machine &m, const planned_fault &) {
  create_named(m, true);
}

// 5Ah: DS:DX a directory's path ending in '\' (a missing one is put in),
// with room for the name that is made and appended: eight hexadecimal
// digits, as DOS 3.3 makes them.
void create_temporary(machine &m, const planned_fault &) {
  static uint32_t next = 0;
  std::string dir = name_at(m, UC_X86_REG_DS, UC_X86_REG_DX);
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' &&
      dir.back() != ':')
    dir += '\\';
  for (int tries = 0; tries < 0x10000; tries++) {
    char made[9];
    snprintf(made, sizeof made, "%08X", next++);
    dos_name n;
    uint16_t e = parse_dos_name(dir + made, &n);
    if (e)
      return dos_error(m, e);
    if (n.kind != NAME_NONE)
      continue;
    if (!create(m, n, true))
      return;
    std::string full = dir + made;
    uc_mem_write(m.uc, linear(reg16(m, UC_X86_REG_DS), reg16(m, UC_X86_REG_DX)),
                 full.c_str(), full.size() + 1);
    return;
  }
  dos_error(m, DOS_ERR_DENIED);
}

void open_file(machine &m, const planned_fault &) {
  dos_name n;
  if (!resolve(m, UC_X86_REG_DS, UC_X86_REG_DX, &n))
    return;
  uint16_t mode = reg16(m, UC_X86_REG_AX) & 7;
  if (mode > 2)
    return dos_error(m, DOS_ERR_ACCESS_CODE);
  if (n.kind == NAME_CONSOLE || n.kind == NAME_NULL)
    return give_device_handle(m, n.kind);
  bool ignored = false;
  if (!drive_serves(m, AREA_DIRECTORY, false, &ignored))
    return ignored ? dos_error(m, DOS_ERR_FAILED) : (void)0;
  if (n.kind == NAME_NONE)
    return dos_error(m, DOS_ERR_NOT_FOUND);
  if (n.kind == NAME_DIRECTORY)
    return dos_error(m, DOS_ERR_DENIED);
  if (mode != 0 && (dos_attributes(n) & DOS_ATTR_READ_ONLY))
    return dos_error(m, DOS_ERR_DENIED);
  static const int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  drive_file *f = drive_open(n, kFlags[mode]);
  if (!f)
    return dos_error(m, DOS_ERR_DENIED);
  give_file_handle(m, f, false);
}

// A change to the directory entry of an existing file (a delete, a rename):
// a device has none; the drive may refuse (INT 24h answers); the file must
// be there. False when the call has been answered with an error.
bool directory_entry_served(machine &m, const dos_name &n) {
  if (n.kind == NAME_CONSOLE || n.kind == NAME_NULL) {
    dos_error(m, DOS_ERR_NOT_FOUND);
    return false;
  }
  bool ignored = false;
  if (!drive_serves(m, AREA_DIRECTORY, true, &ignored)) {
    if (ignored)
      dos_error(m, DOS_ERR_FAILED);
    return false;
  }
  if (n.kind == NAME_NONE) {
    dos_error(m, DOS_ERR_NOT_FOUND);
    return false;
  }
  return true;
}

void delete_file(machine &m, const planned_fault &) {
  dos_name n;
  if (!resolve(m, UC_X86_REG_DS, UC_X86_REG_DX, &n))
    return;
  if (!directory_entry_served(m, n))
    return;
  if (n.kind == NAME_DIRECTORY || (dos_attributes(n) & DOS_ATTR_READ_ONLY))
    return dos_error(m, DOS_ERR_DENIED);
  uint64_t size = size_of(n);
  if (!drive_remove(n))
    return dos_error(m, DOS_ERR_DENIED);
  disk_resize(size, 0);
  disk_give_entry();
  dos_ok(m, 0);
}

// DS:DX to ES:DI, which must name nothing; a directory may be renamed.
void rename_file(machine &m, const planned_fault &) {
  dos_name from, to;
  if (!resolve(m, UC_X86_REG_DS, UC_X86_REG_DX, &from) ||
      !resolve(m, UC_X86_REG_ES, UC_X86_REG_DI, &to))
    return;
  if (!directory_entry_served(m, from))
    return;
  if (to.kind != NAME_NONE)
    return dos_error(m, DOS_ERR_DENIED);
  if (!drive_rename(from, to))
    return dos_error(m, DOS_ERR_DENIED);
  dos_ok(m, 0);
}

// 43h: AL 00h gets the attributes into CX, 01h sets them from CX.
void attributes(machine &m, const planned_fault &) {
  uint8_t al = reg16(m, UC_X86_REG_AX) & 0xFF;
  if (al != DOS_ATTRIBUTES_GET && al != DOS_ATTRIBUTES_SET)
    return dos_error(m, DOS_ERR_FUNCTION);
  dos_name n;
  if (!resolve(m, UC_X86_REG_DS, UC_X86_REG_DX, &n))
    return;
  if (n.kind == NAME_CONSOLE || n.kind == NAME_NULL)
    return dos_error(m, DOS_ERR_NOT_FOUND);
  bool ignored = false;
  if (!drive_serves(m, AREA_DIRECTORY, al == DOS_ATTRIBUTES_SET, &ignored))
    return ignored ? dos_error(m, DOS_ERR_FAILED) : (void)0;
  if (n.kind == NAME_NONE)
    return dos_error(m, DOS_ERR_NOT_FOUND);
  if (al == DOS_ATTRIBUTES_GET) {
    set_reg16(m, UC_X86_REG_CX, dos_attributes(n));
    return dos_ok(m, dos_attributes(n));
  }
  uint16_t a = reg16(m, UC_X86_REG_CX);
  if ((a & (DOS_ATTR_VOLUME | DOS_ATTR_DIRECTORY)) ||
      n.kind == NAME_DIRECTORY || !set_dos_attributes(n, a))
    return dos_error(m, DOS_ERR_DENIED);
  dos_ok(m, 0);
}

// 36h: DL the drive (0 the current one): AX sectors a cluster, BX free
// clusters, CX bytes a sector, DX clusters; AX FFFFh for a drive that is
// not there. A cluster is the host file system's block, so that what DOS
// reckons fits fits on the host; counts beyond 16 bits show as the most.
void free_space(machine &m, const planned_fault &) {
  uint8_t dl = reg16(m, UC_X86_REG_DX) & 0xFF;
  if (dl != 0 && dl != DRIVE_C + 1) {
    set_reg16(m, UC_X86_REG_AX, 0xFFFF);
    return;
  }
  if (disk_access(m, AREA_FAT, false) != ACCESS_GO) {
    if (m.running)
      set_reg16(m, UC_X86_REG_AX, 0xFFFF);
    return;
  }
  uint32_t cluster = disk_cluster();
  uint32_t sector = cluster % SECTOR == 0 ? SECTOR : cluster;
  uint64_t free = disk_free_clusters(), total = disk_total_clusters();
  set_reg16(m, UC_X86_REG_AX, (uint16_t)(cluster / sector));
  set_reg16(m, UC_X86_REG_BX,
            (uint16_t)(free > MOST_CLUSTERS ? MOST_CLUSTERS : free));
  set_reg16(m, UC_X86_REG_CX, (uint16_t)sector);
  set_reg16(m, UC_X86_REG_DX,
            (uint16_t)(total > MOST_CLUSTERS ? MOST_CLUSTERS : total));
}

const file_call_row kNameCalls[] = {
    {DOS_FREE_SPACE, free_space},
    {DOS_CREATE, create_file},
    {DOS_OPEN, open_file},
    {DOS_DELETE, delete_file},
    {DOS_ATTRIBUTES, attributes},
    {DOS_RENAME, rename_file},
    {DOS_CREATE_TEMP, create_temporary},
    {DOS_CREATE_NEW, create_new_file},
};

}  // namespace

file_call name_service(uint8_t service) {
  return call_of(kNameCalls, sizeof kNameCalls / sizeof kNameCalls[0], service);
}

}  // namespace dosm
