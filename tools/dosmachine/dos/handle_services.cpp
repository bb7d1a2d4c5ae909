// The file services on a handle: close (3Eh), read (3Fh), write (40h),
// seek (42h) and device information (44h/00h); and the handles
// themselves, 20 of them: 0 to 2 standard input, output and error as the
// machine got them, 3 and 4 (DOS's AUX and PRN) not open here.
#include <errno.h>
#include <unistd.h>

#include <vector>

#include "pc/machine.h"
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/dos/services.h"

namespace dosm {

namespace {

const int MAX_HANDLES = 20;
const uint16_t FIRST_FREE = 5;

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
  for (uint16_t h = FIRST_FREE; h < MAX_HANDLES; h++)
    if (g_handles[h].kind == CLOSED)
      return h;
  return 0;
}

void give_handle(machine &m, handle_kind kind, drive_file *file,
                 bool read_only_at_close) {
  uint16_t h = free_handle();
  if (!h) {
    if (file)
      drive_close(file);
    return dos_error(m, DOS_ERR_TOO_MANY);
  }
  g_handles[h] = {kind, -1, file, false, read_only_at_close};
  dos_ok(m, h);
}

// The size DOS sees of an open file.
uint64_t size_of(drive_file *f) {
  struct stat st;
  return drive_file_stat(f, &st) ? (uint64_t)st.st_size : 0;
}

// The handle goes whatever else fails: DOS frees it first.
void close_file(machine &m, const planned_fault &fault) {
  uint16_t injected = fault.error;
  uint16_t h = reg16(m, UC_X86_REG_BX);
  handle *f = find(h);
  if (!f)
    return dos_error(m, DOS_ERR_HANDLE);
  handle was = *f;
  if (h > 4 && f->kind == STANDARD)
    close(f->fd);
  if (was.kind == FILE_HANDLE && was.read_only_at_close && !injected)
    set_file_attributes(was.file, DOS_ATTR_READ_ONLY | DOS_ATTR_ARCHIVE);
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

void read_file(machine &m, const planned_fault &) {
  uint16_t h = reg16(m, UC_X86_REG_BX), n = reg16(m, UC_X86_REG_CX);
  handle *f = find(h);
  if (!f)
    return dos_error(m, DOS_ERR_HANDLE);
  if (f->kind == STANDARD && h == 0)
    return read_keys(m);  // standard_input.cpp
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
      return dos_error(m, DOS_ERR_DENIED);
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
      return dos_error(m, DOS_ERR_DENIED);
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
    return dos_error(m, DOS_ERR_FAILED);
  if (a == ACCESS_STOPPED)
    return;
  if (w.done == 0 && n > 0 && w.error != ENOSPC)
    return dos_error(m, DOS_ERR_DENIED);
  dos_ok(m, (uint16_t)w.done);
}

void write_file(machine &m, const planned_fault &fault) {
  uint16_t h = reg16(m, UC_X86_REG_BX), n = reg16(m, UC_X86_REG_CX);
  handle *f = find(h);
  if (!f)
    return dos_error(m, DOS_ERR_HANDLE);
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
    return write_to_file(m, f, b, fault.short_count);
  ssize_t put = n ? write(f->fd, b.data(), n) : 0;
  if (put < 0)
    return dos_error(m, DOS_ERR_DENIED);
  dos_ok(m, (uint16_t)put);
}

void seek_file(machine &m, const planned_fault &) {
  handle *f = find(reg16(m, UC_X86_REG_BX));
  if (!f)
    return dos_error(m, DOS_ERR_HANDLE);
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  uint16_t mode = reg16(m, UC_X86_REG_AX) & 0xFF;
  if (mode > 2)
    return dos_error(m, DOS_ERR_FUNCTION);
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
    return dos_error(m, DOS_ERR_DENIED);
  set_reg16(m, UC_X86_REG_DX, (uint16_t)((uint32_t)at >> 16));
  dos_ok(m, (uint16_t)at);
}

// IOCTL 00h: a file's drive, or a device's bits. The console's standard
// handles are devices, standard input too when keys come through a pipe
// (the machine's keyboard); redirected, a file, as DOS reports it, or NUL
// when it is /dev/null.
void device_info(machine &m, const planned_fault &) {
  uint16_t h = reg16(m, UC_X86_REG_BX);
  handle *f = find(h);
  if (!f)
    return dos_error(m, DOS_ERR_HANDLE);
  uint16_t info = DRIVE_C;
  if (f->kind == CONSOLE)
    info = DOS_INFO_DEVICE | DOS_INFO_CONSOLE_IN | DOS_INFO_CONSOLE_OUT;
  else if (f->kind == NULL_HANDLE ||
           (f->kind == STANDARD && h == 0 && keys_from_null_device()))
    info = DOS_INFO_DEVICE | DOS_INFO_NUL;
  else if (f->kind == STANDARD &&
           (isatty(f->fd) || (h == 0 && keys_through_pipe())))
    info =
        DOS_INFO_DEVICE | (h == 0 ? DOS_INFO_CONSOLE_IN : DOS_INFO_CONSOLE_OUT);
  set_reg16(m, UC_X86_REG_DX, info);
  dos_ok(m, info);
}

const file_call_row kHandleCalls[] = {
    {DOS_CLOSE, close_file}, {DOS_READ, read_file},    {DOS_WRITE, write_file},
    {DOS_SEEK, seek_file},   {DOS_IOCTL, device_info},
};

}  // namespace

file_call handle_service(uint8_t service) {
  return call_of(kHandleCalls, sizeof kHandleCalls / sizeof kHandleCalls[0],
                 service);
}

bool handle_on_file(uint16_t h) {
  handle *f = find(h);
  return f && f->kind == FILE_HANDLE;
}

void give_file_handle(machine &m, drive_file *file, bool read_only_at_close) {
  give_handle(m, FILE_HANDLE, file, read_only_at_close);
}

void give_device_handle(machine &m, name_kind kind) {
  give_handle(m, kind == NAME_CONSOLE ? CONSOLE : NULL_HANDLE, nullptr, false);
}

}  // namespace dosm
