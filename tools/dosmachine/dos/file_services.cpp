// DOS INT 21h's file services as DOS 3.3 gives them, on drive C:, the
// folder the machine runs in: create (3Ch), create new (5Bh), create a
// file of a name of DOS's own (5Ah), open (3Dh), close (3Eh), read (3Fh),
// write (40h; a write of nothing cuts or grows the file to where it
// stands), delete (41h), seek (42h), attributes (43h), device information
// (44h/00h), rename (56h) and the free space (36h). Names as DOS parses
// them (dos_names.cpp); CON is the console, NUL and the other device names
// take what is written and give nothing. The drive's conditions put in on
// purpose (dos_disk.cpp) apply: a critical error before each access of
// the disk, the free space and directory entries counted, a call made to
// fail. The host's files are reached through the drive's store
// (drive_store.cpp), which keeps each change of the program's aside until
// it is over: this file changes nothing on the host itself.
#include "tools/dosmachine/dos_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "pc/machine.h"

namespace dosm {

namespace {

const int MAX_HANDLES = 20;
const uint16_t DEVICE = 0x80, CONSOLE_IN = 0x01, CONSOLE_OUT = 0x02,
               NULL_DEVICE = 0x04;
const uint32_t SECTOR = 512;
const uint16_t MOST_CLUSTERS = 0xFFFE;  // what 16 bits show of a count
const uint8_t WRITE_SERVICE = 0x40;

enum handle_kind { CLOSED, STANDARD, FILE_HANDLE, CONSOLE, NULL_HANDLE };

struct handle {
  handle_kind kind = CLOSED;
  int fd = -1;                 // STANDARD: the host's descriptor
  drive_file *file = nullptr;  // FILE_HANDLE
  bool written = false;
  bool read_only_at_close = false;  // a read-only attribute given at create
};

handle g_handles[MAX_HANDLES];
bool g_handles_ready;

handle *find(uint16_t h) {
  if (!g_handles_ready) {
    g_handles_ready = true;
    for (int i = 0; i < 3; i++)
      g_handles[i] = {STANDARD, i, nullptr, false, false};
  }
  return h < MAX_HANDLES && g_handles[h].kind != CLOSED ? &g_handles[h]
                                                        : nullptr;
}

uint16_t free_handle() {
  find(0);
  for (uint16_t h = 5; h < MAX_HANDLES; h++)
    if (g_handles[h].kind == CLOSED)
      return h;
  return 0;
}

std::string name_at(machine &m, int seg, int off) {
  return read_string(m, reg16(m, seg), reg16(m, off));
}

// The rest of a call after the drive's answer: false when the call is over.
bool drive_serves(machine &m, disk_area area, bool write, bool *ignored) {
  switch (disk_access(m, area, write)) {
    case ACCESS_GO:
      return true;
    case ACCESS_IGNORED:
      *ignored = true;
      return false;
    case ACCESS_FAILED:
      dos_error(m, ERR_FAILED);
      return false;
    case ACCESS_STOPPED:
      return false;
  }
  return false;
}

// A name resolved for a call; false (the error given) when it is over.
// The machine's own files (the chip file, the trace, the waveform, the
// reports) are none of the program's: access to them is denied.
bool resolve(machine &m, int seg, int off, dos_name *n) {
  uint16_t e = parse_dos_name(name_at(m, seg, off), n);
  if (!e && pc::machine_file(n->host.c_str()))
    e = ERR_DENIED;
  if (e)
    dos_error(m, e);
  return e == 0;
}

// The size DOS sees of a name's file, of an open file.
uint64_t size_of(const dos_name &n) {
  struct stat st;
  return drive_stat(n, &st) ? (uint64_t)st.st_size : 0;
}
uint64_t size_of(drive_file *f) {
  struct stat st;
  return drive_file_stat(f, &st) ? (uint64_t)st.st_size : 0;
}

void give_handle(machine &m, handle_kind kind, drive_file *file,
                 bool read_only_at_close) {
  uint16_t h = free_handle();
  if (!h) {
    if (file)
      drive_close(file);
    return dos_error(m, ERR_TOO_MANY);
  }
  g_handles[h] = {kind, -1, file, false, read_only_at_close};
  dos_ok(m, h);
}

void open_device(machine &m, name_kind kind) {
  give_handle(m, kind == NAME_CONSOLE ? CONSOLE : NULL_HANDLE, nullptr, false);
}

// The attributes given to an open file.
void set_file_attributes(drive_file *f, uint16_t attributes) {
  struct stat st;
  if (drive_file_stat(f, &st))
    drive_file_chmod(f, attributes_mode(st.st_mode, attributes));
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
    open_device(m, n.kind);
    return true;
  }
  bool ignored = false;
  if (!drive_serves(m, AREA_DIRECTORY, true, &ignored))
    return false;
  if (attributes & (ATTR_VOLUME | ATTR_DIRECTORY))
    return refuse(m, ERR_DENIED);
  if (n.kind == NAME_DIRECTORY)
    return refuse(m, exclusive ? ERR_EXISTS : ERR_DENIED);
  if (n.kind == NAME_FILE) {
    if (exclusive)
      return refuse(m, ERR_EXISTS);
    if (dos_attributes(n) & ATTR_READ_ONLY)
      return refuse(m, ERR_DENIED);
    disk_resize(size_of(n), 0);
  } else if (!disk_take_entry()) {
    return refuse(m, ERR_DENIED);  // no free directory entry
  }
  drive_file *f = drive_create(n);
  if (!f) {
    if (n.kind == NAME_NONE)
      disk_give_entry();
    return refuse(m, ERR_DENIED);
  }
  set_file_attributes(f, attributes & ~ATTR_READ_ONLY);
  give_handle(m, FILE_HANDLE, f, attributes & ATTR_READ_ONLY);
  return true;
}

void create_file(machine &m, bool exclusive) {
  dos_name n;
  if (resolve(m, UC_X86_REG_DS, UC_X86_REG_DX, &n))
    create(m, n, exclusive);
}

// 5Ah: DS:DX a directory's path ending in '\' (a missing one is put in),
// with room for the name that is made and appended: eight hexadecimal
// digits, as DOS 3.3 makes them.
void create_temporary(machine &m) {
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
  dos_error(m, ERR_DENIED);
}

void open_file(machine &m) {
  dos_name n;
  if (!resolve(m, UC_X86_REG_DS, UC_X86_REG_DX, &n))
    return;
  uint16_t mode = reg16(m, UC_X86_REG_AX) & 7;
  if (mode > 2)
    return dos_error(m, ERR_ACCESS_CODE);
  if (n.kind == NAME_CONSOLE || n.kind == NAME_NULL)
    return open_device(m, n.kind);
  bool ignored = false;
  if (!drive_serves(m, AREA_DIRECTORY, false, &ignored))
    return ignored ? dos_error(m, ERR_FAILED) : (void)0;
  if (n.kind == NAME_NONE)
    return dos_error(m, ERR_NOT_FOUND);
  if (n.kind == NAME_DIRECTORY)
    return dos_error(m, ERR_DENIED);
  if (mode != 0 && (dos_attributes(n) & ATTR_READ_ONLY))
    return dos_error(m, ERR_DENIED);
  static const int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  drive_file *f = drive_open(n, kFlags[mode]);
  if (!f)
    return dos_error(m, ERR_DENIED);
  give_handle(m, FILE_HANDLE, f, false);
}

// The handle goes whatever else fails: DOS frees it first.
void close_file(machine &m, uint16_t injected) {
  uint16_t h = reg16(m, UC_X86_REG_BX);
  handle *f = find(h);
  if (!f)
    return dos_error(m, ERR_HANDLE);
  handle was = *f;
  if (h > 4 && f->kind == STANDARD)
    close(f->fd);
  if (was.kind == FILE_HANDLE && was.read_only_at_close && !injected)
    set_file_attributes(was.file, ATTR_READ_ONLY | ATTR_ARCHIVE);
  if (f->kind == FILE_HANDLE)
    drive_close(f->file);
  *f = handle();
  if (injected)
    return dos_error(m, injected);
  if (was.kind == FILE_HANDLE && was.written) {
    bool ignored = false;  // Ignore: the entry is left as it was
    if (!drive_serves(m, AREA_DIRECTORY, true, &ignored) && !ignored)
      return;
  }
  dos_ok(m, 0);
}

// Keys of the console, as a line: up to a CR, which a LF follows.
void read_console(std::vector<uint8_t> *b, uint16_t n) {
  while (b->size() < n) {
    pc::machine_key_wait();
    int c = console_key();
    if (c < 0)
      break;
    b->push_back((uint8_t)c);
    if (c == '\r') {
      if (b->size() < n)
        b->push_back('\n');
      break;
    }
  }
}

void read_file(machine &m) {
  uint16_t h = reg16(m, UC_X86_REG_BX), n = reg16(m, UC_X86_REG_CX);
  handle *f = find(h);
  if (!f)
    return dos_error(m, ERR_HANDLE);
  if (f->kind == STANDARD && h == 0)
    return read_keys(m);  // key_file.cpp
  std::vector<uint8_t> b;
  if (f->kind == CONSOLE) {
    read_console(&b, n);
  } else if (f->kind != NULL_HANDLE) {
    if (f->kind == FILE_HANDLE) {
      bool ignored = false;
      if (!drive_serves(m, AREA_DATA, false, &ignored))
        return ignored ? dos_ok(m, n) : (void)0;
    }
    b.resize(n);
    ssize_t got = 0;
    if (n)
      got = f->kind == FILE_HANDLE ? drive_read(f->file, b.data(), n)
                                   : read(f->fd, b.data(), n);
    if (got < 0)
      return dos_error(m, ERR_DENIED);
    b.resize((size_t)got);
  }
  if (!b.empty())
    uc_mem_write(m.uc, linear(reg16(m, UC_X86_REG_DS), reg16(m, UC_X86_REG_DX)),
                 b.data(), b.size());
  dos_ok(m, (uint16_t)b.size());
}

// A write to a host file, from where it stopped; error: why it stopped
// short (0 when it did not).
struct host_write {
  drive_file *file;
  const uint8_t *data;
  size_t n, done;
  int error;
};

// Puts what is left; true when some of it is still left.
bool put_on_host(void *arg) {
  host_write &w = *(host_write *)arg;
  w.error = 0;
  while (w.done < w.n) {
    ssize_t put = drive_write(w.file, w.data + w.done, w.n - w.done);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0) {
      w.error = put < 0 ? errno : ENOSPC;
      break;
    }
    w.done += (size_t)put;
  }
  return w.done < w.n;
}

// A write of n bytes at the file's position: as many as the free space
// takes, as DOS writes on a full disk; none, a cut or a growth to the
// position. short_count: half of them, as a disk that filled up would take.
void write_to_file(machine &m, handle *f, const std::vector<uint8_t> &b,
                   bool short_count) {
  bool ignored = false;
  if (!drive_serves(m, AREA_DATA, true, &ignored))
    return ignored ? dos_ok(m, (uint16_t)b.size()) : (void)0;
  off_t at = drive_seek(f->file, 0, SEEK_CUR);
  uint64_t size = size_of(f->file);
  f->written = true;
  if (b.empty()) {
    if (!disk_resize(size, (uint64_t)at) || !drive_cut(f->file, (uint64_t)at))
      return dos_error(m, ERR_DENIED);
    return dos_ok(m, 0);
  }
  size_t n = short_count ? b.size() / 2 : b.size();
  uint64_t end = (uint64_t)at + n > size ? (uint64_t)at + n : size;
  uint64_t cluster = disk_cluster();
  while (n > 0 && !disk_resize(size, end)) {
    // What still fits: up to the end of the last cluster that is free.
    uint64_t room =
        ((size + cluster - 1) / cluster + disk_free_clusters()) * cluster;
    size_t fits = room > (uint64_t)at ? (size_t)(room - (uint64_t)at) : 0;
    n = fits < n ? fits : n;
    end = (uint64_t)at + n > size ? (uint64_t)at + n : size;
  }
  host_write w = {f->file, b.data(), n, 0, 0};
  put_on_host(&w);
  // A write past the host's file-size limit, which the free space had room
  // for, is a fault of the drive; the host's full disk falls short as a
  // full disk does. The clusters not filled are free again.
  access_answer a = ACCESS_GO;
  if (w.done < n && w.error == EFBIG)
    a = disk_write_fault(m, put_on_host, &w);
  disk_resize(end, (uint64_t)at + w.done > size ? (uint64_t)at + w.done : size);
  if (a == ACCESS_IGNORED)
    return dos_ok(m, (uint16_t)b.size());
  if (a == ACCESS_FAILED)
    return dos_error(m, ERR_FAILED);
  if (a == ACCESS_STOPPED)
    return;
  if (w.done == 0 && n > 0 && w.error != ENOSPC)
    return dos_error(m, ERR_DENIED);
  dos_ok(m, (uint16_t)w.done);
}

void write_file(machine &m, bool short_count) {
  uint16_t h = reg16(m, UC_X86_REG_BX), n = reg16(m, UC_X86_REG_CX);
  handle *f = find(h);
  if (!f)
    return dos_error(m, ERR_HANDLE);
  std::vector<uint8_t> b(n);
  if (n)
    uc_mem_read(m.uc, linear(reg16(m, UC_X86_REG_DS), reg16(m, UC_X86_REG_DX)),
                b.data(), n);
  if (f->kind == CONSOLE || (f->kind == STANDARD && f->fd == STDOUT_FILENO)) {
    console_write((const char *)b.data(), b.size());
    return dos_ok(m, n);
  }
  if (f->kind == NULL_HANDLE)
    return dos_ok(m, n);
  if (f->kind == FILE_HANDLE)
    return write_to_file(m, f, b, short_count);
  ssize_t put = n ? write(f->fd, b.data(), n) : 0;
  if (put < 0)
    return dos_error(m, ERR_DENIED);
  dos_ok(m, (uint16_t)put);
}

void seek_file(machine &m) {
  handle *f = find(reg16(m, UC_X86_REG_BX));
  if (!f)
    return dos_error(m, ERR_HANDLE);
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  uint16_t mode = reg16(m, UC_X86_REG_AX) & 0xFF;
  if (mode > 2)
    return dos_error(m, ERR_FUNCTION);
  int32_t offset = (int32_t)((uint32_t)reg16(m, UC_X86_REG_CX) << 16 |
                             reg16(m, UC_X86_REG_DX));
  if (f->kind == CONSOLE || f->kind == NULL_HANDLE) {
    set_reg16(m, UC_X86_REG_DX, 0);
    return dos_ok(m, 0);
  }
  off_t at =
      drive_seek(f->file, mode == 0 ? (off_t)(uint32_t)offset : (off_t)offset,
                 whence[mode]);
  if (at < 0)
    return dos_error(m, ERR_DENIED);
  set_reg16(m, UC_X86_REG_DX, (uint16_t)((uint32_t)at >> 16));
  dos_ok(m, (uint16_t)at);
}

// A change to the directory entry of an existing file (a delete, a rename):
// a device has none; the drive may refuse (INT 24h answers); the file must
// be there. False when the call has been answered with an error.
bool directory_entry_served(machine &m, const dos_name &n) {
  if (n.kind == NAME_CONSOLE || n.kind == NAME_NULL) {
    dos_error(m, ERR_NOT_FOUND);
    return false;
  }
  bool ignored = false;
  if (!drive_serves(m, AREA_DIRECTORY, true, &ignored)) {
    if (ignored)
      dos_error(m, ERR_FAILED);
    return false;
  }
  if (n.kind == NAME_NONE) {
    dos_error(m, ERR_NOT_FOUND);
    return false;
  }
  return true;
}

void delete_file(machine &m) {
  dos_name n;
  if (!resolve(m, UC_X86_REG_DS, UC_X86_REG_DX, &n))
    return;
  if (!directory_entry_served(m, n))
    return;
  if (n.kind == NAME_DIRECTORY || (dos_attributes(n) & ATTR_READ_ONLY))
    return dos_error(m, ERR_DENIED);
  uint64_t size = size_of(n);
  if (!drive_remove(n))
    return dos_error(m, ERR_DENIED);
  disk_resize(size, 0);
  disk_give_entry();
  dos_ok(m, 0);
}

// DS:DX to ES:DI, which must name nothing; a directory may be renamed.
void rename_file(machine &m) {
  dos_name from, to;
  if (!resolve(m, UC_X86_REG_DS, UC_X86_REG_DX, &from) ||
      !resolve(m, UC_X86_REG_ES, UC_X86_REG_DI, &to))
    return;
  if (!directory_entry_served(m, from))
    return;
  if (to.kind != NAME_NONE)
    return dos_error(m, ERR_DENIED);
  if (!drive_rename(from, to))
    return dos_error(m, ERR_DENIED);
  dos_ok(m, 0);
}

// 43h: AL 00h gets the attributes into CX, 01h sets them from CX.
void attributes(machine &m) {
  uint8_t al = reg16(m, UC_X86_REG_AX) & 0xFF;
  if (al > 1)
    return dos_error(m, ERR_FUNCTION);
  dos_name n;
  if (!resolve(m, UC_X86_REG_DS, UC_X86_REG_DX, &n))
    return;
  if (n.kind == NAME_CONSOLE || n.kind == NAME_NULL)
    return dos_error(m, ERR_NOT_FOUND);
  bool ignored = false;
  if (!drive_serves(m, AREA_DIRECTORY, al == 1, &ignored))
    return ignored ? dos_error(m, ERR_FAILED) : (void)0;
  if (n.kind == NAME_NONE)
    return dos_error(m, ERR_NOT_FOUND);
  if (al == 0) {
    set_reg16(m, UC_X86_REG_CX, dos_attributes(n));
    return dos_ok(m, dos_attributes(n));
  }
  uint16_t a = reg16(m, UC_X86_REG_CX);
  if ((a & (ATTR_VOLUME | ATTR_DIRECTORY)) || n.kind == NAME_DIRECTORY ||
      !set_dos_attributes(n, a))
    return dos_error(m, ERR_DENIED);
  dos_ok(m, 0);
}

// IOCTL 00h: a file's drive, or a device's bits. The console's standard
// handles are devices, standard input too when keys come through a pipe
// (the machine's keyboard); redirected, a file, as DOS reports it, or NUL
// when it is /dev/null.
void device_info(machine &m) {
  uint16_t h = reg16(m, UC_X86_REG_BX);
  handle *f = find(h);
  if (!f)
    return dos_error(m, ERR_HANDLE);
  uint16_t info = DRIVE_C;
  if (f->kind == CONSOLE)
    info = DEVICE | CONSOLE_IN | CONSOLE_OUT;
  else if (f->kind == NULL_HANDLE ||
           (f->kind == STANDARD && h == 0 && keys_from_null_device()))
    info = DEVICE | NULL_DEVICE;
  else if (f->kind == STANDARD &&
           (isatty(f->fd) || (h == 0 && keys_through_pipe())))
    info = DEVICE | (h == 0 ? CONSOLE_IN : CONSOLE_OUT);
  set_reg16(m, UC_X86_REG_DX, info);
  dos_ok(m, info);
}

// 36h: DL the drive (0 the current one): AX sectors a cluster, BX free
// clusters, CX bytes a sector, DX clusters; AX FFFFh for a drive that is
// not there. A cluster is the host file system's block, so that what DOS
// reckons fits fits on the host; counts beyond 16 bits show as the most.
void free_space(machine &m) {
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

void serve(machine &m, uint8_t service, const planned_fault &fault) {
  switch (service) {
    case 0x36:
      free_space(m);
      break;
    case 0x3C:
      create_file(m, false);
      break;
    case 0x3D:
      open_file(m);
      break;
    case 0x3E:
      close_file(m, fault.error);
      break;
    case 0x3F:
      read_file(m);
      break;
    case WRITE_SERVICE:
      write_file(m, fault.short_count);
      break;
    case 0x41:
      delete_file(m);
      break;
    case 0x42:
      seek_file(m);
      break;
    case 0x43:
      attributes(m);
      break;
    case 0x44:
      device_info(m);
      break;
    case 0x56:
      rename_file(m);
      break;
    case 0x5A:
      create_temporary(m);
      break;
    case 0x5B:
      create_file(m, true);
      break;
  }
}

}  // namespace

void dos_ok(machine &m, uint16_t ax) {
  set_reg16(m, UC_X86_REG_AX, ax);
  set_carry(m, false);
}

void dos_error(machine &m, uint16_t code) {
  set_reg16(m, UC_X86_REG_AX, code);
  set_carry(m, true);
}

bool file_service(machine &m, uint8_t service) {
  static const uint8_t kServices[] = {0x36, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41,
                                      0x42, 0x43, 0x44, 0x56, 0x5A, 0x5B};
  if (!memchr(kServices, service, sizeof kServices))
    return false;
  if (service == 0x44 && (reg16(m, UC_X86_REG_AX) & 0xFF) != 0x00)
    return false;
  // Calls on a handle count only where it is a file of the disk: a write
  // to the console is none, and it ends a change of the disk's.
  static const uint8_t kOnHandles[] = {0x3E, 0x3F, 0x40, 0x42, 0x44};
  handle *f = find(reg16(m, UC_X86_REG_BX));
  bool on_disk = !memchr(kOnHandles, service, sizeof kOnHandles) ||
                 (f && f->kind == FILE_HANDLE);
  if (!on_disk)
    change_over(m);
  planned_fault fault;
  if (on_disk) {
    drive_call_begins(m);
    fault = disk_call_begins(service);
  }
  if (fault.error && service != 0x3E) {
    // 36h has no error of its own but AX FFFFh.
    dos_error(m, service == 0x36 ? 0xFFFF : fault.error);
  } else {
    serve(m, service, fault);
  }
  if (on_disk && m.running)
    disk_call_ends(m, service);
  if (on_disk)
    drive_call_ends(m);
  return true;
}

}  // namespace dosm
