// DOS INT 21h, the services the programs use: console input without echo
// (07h, 08h), the interrupt vectors (25h, 35h), file handles (3Ch-3Fh,
// 40h, 42h, 44h/00h), deleting and renaming files (41h, 56h), the version
// (30h) and the end with a status (4Ch); and a '$'-ended text (09h), with
// which the start-ups refuse a CPU older than a 386.
// Files are the host's, in the current directory, names as given.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "pc/machine.h"
#include "tools/dosmachine/dos_machine.h"

namespace dosm {

namespace {

// DOS error codes.
enum {
  ERR_FUNCTION = 1,
  ERR_NOT_FOUND = 2,
  ERR_TOO_MANY = 4,
  ERR_DENIED = 5,
  ERR_HANDLE = 6,
  ERR_ACCESS_CODE = 12
};

const int MAX_HANDLES = 20;
const uint16_t DEVICE_CONSOLE_IN = 0x81, DEVICE_CONSOLE_OUT = 0x82;
const uint16_t DEVICE_OTHER = 0x80;

// DOS handle -> host descriptor; 0-4 are the standard devices.
int g_fds[MAX_HANDLES] = {0, 1, 2, -1, -1};
bool g_fds_init;

void init_fds() {
  if (g_fds_init)
    return;
  g_fds_init = true;
  for (int i = 3; i < MAX_HANDLES; i++)
    g_fds[i] = -1;
}

int host_fd(uint16_t handle) {
  init_fds();
  return handle < MAX_HANDLES ? g_fds[handle] : -1;
}

void ok(machine &m, uint16_t ax) {
  set_reg16(m, UC_X86_REG_AX, ax);
  set_carry(m, false);
}

void error(machine &m, uint16_t code) {
  set_reg16(m, UC_X86_REG_AX, code);
  set_carry(m, true);
}

uint16_t errno_code() {
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
      return ERR_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return ERR_TOO_MANY;
    default:
      return ERR_DENIED;
  }
}

std::vector<uint8_t> read_guest(machine &m, uint16_t seg, uint16_t off,
                                uint16_t size) {
  std::vector<uint8_t> b(size);
  if (size)
    uc_mem_read(m.uc, linear(seg, off), b.data(), size);
  return b;
}

// Ctrl-C read by a service that checks for it: DOS shows "^C" and calls
// INT 23h; when the handler returns with IRET the service starts again.
// DOS's own handler ends the program.
void ctrl_c(machine &m) {
  console_write("^C\r\n", 4);
  uint32_t v = get_vector(m, 0x23);
  if (v == m.dos_break) {
    m.status = 0;
    m.running = false;
    uc_emu_stop(m.uc);
    return;
  }
  uint16_t cs = reg16(m, UC_X86_REG_CS), ip = reg16(m, UC_X86_REG_IP);
  uint16_t sp = reg16(m, UC_X86_REG_SP), ss = reg16(m, UC_X86_REG_SS);
  uint16_t flags = reg16(m, UC_X86_REG_FLAGS);
  uint16_t frame[3] = {(uint16_t)(ip - 2), cs, flags};  // back to INT 21h
  sp = (uint16_t)(sp - 6);
  uc_mem_write(m.uc, linear(ss, sp), frame, sizeof frame);
  set_reg16(m, UC_X86_REG_SP, sp);
  uint64_t target = v & 0xFFFF;
  uc_reg_write(m.uc, UC_X86_REG_EIP, &target);
  set_reg16(m, UC_X86_REG_CS, (uint16_t)(v >> 16));
}

void key_input(machine &m, bool check_break) {
  pc::machine_key_wait();
  int c = console_key();
  if (c < 0)
    return input_ended(m);
  if (check_break && c == 3) {
    ctrl_c(m);
    return;
  }
  uint16_t ax = reg16(m, UC_X86_REG_AX);
  set_reg16(m, UC_X86_REG_AX, (uint16_t)((ax & 0xFF00) | (c & 0xFF)));
}

// Service 09h: the text at DS:DX up to a '$' goes to standard output; AL
// is left '$', as DOS leaves it.
void print_string(machine &m) {
  uint16_t ds = reg16(m, UC_X86_REG_DS), dx = reg16(m, UC_X86_REG_DX);
  std::string text;
  for (uint16_t off = dx;; off++) {
    char c;
    uc_mem_read(m.uc, linear(ds, off), &c, 1);
    if (c == '$' || text.size() == 0xFFFF)
      break;
    text += c;
  }
  console_write(text.data(), text.size());
  set_reg16(m, UC_X86_REG_AX,
            (uint16_t)((reg16(m, UC_X86_REG_AX) & 0xFF00) | '$'));
}

// DOS opens files and devices only: a directory (or a FIFO, which would
// block) is refused as DOS refuses a directory.
bool openable(const std::string &name) {
  struct stat st;
  return stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode) ||
         S_ISCHR(st.st_mode);
}

void open_file(machine &m, bool create) {
  uint16_t ax = reg16(m, UC_X86_REG_AX);
  std::string name =
      read_string(m, reg16(m, UC_X86_REG_DS), reg16(m, UC_X86_REG_DX));
  if (!openable(name))
    return error(m, ERR_DENIED);
  int flags;
  if (create) {
    flags = O_RDWR | O_CREAT | O_TRUNC;
  } else {
    static const int modes[] = {O_RDONLY, O_WRONLY, O_RDWR};
    if ((ax & 7) > 2)
      return error(m, ERR_ACCESS_CODE);
    flags = modes[ax & 7];
  }
  init_fds();
  int handle = 5;
  while (handle < MAX_HANDLES && g_fds[handle] >= 0)
    handle++;
  if (handle == MAX_HANDLES)
    return error(m, ERR_TOO_MANY);
  int fd = open(name.c_str(), flags, 0644);
  if (fd < 0)
    return error(m, errno_code());
  g_fds[handle] = fd;
  ok(m, (uint16_t)handle);
}

// Service 41h: the file at DS:DX deleted.
void delete_file(machine &m) {
  std::string name =
      read_string(m, reg16(m, UC_X86_REG_DS), reg16(m, UC_X86_REG_DX));
  struct stat st;
  if (stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return error(m, ERR_DENIED);
  if (unlink(name.c_str()) != 0)
    return error(m, errno_code());
  ok(m, 0);
}

// Service 56h: DS:DX renamed to ES:DI, which must not exist yet.
void rename_file(machine &m) {
  std::string from =
      read_string(m, reg16(m, UC_X86_REG_DS), reg16(m, UC_X86_REG_DX));
  std::string to =
      read_string(m, reg16(m, UC_X86_REG_ES), reg16(m, UC_X86_REG_DI));
  struct stat st;
  if (stat(to.c_str(), &st) == 0)
    return error(m, ERR_DENIED);
  if (rename(from.c_str(), to.c_str()) != 0)
    return error(m, errno_code());
  ok(m, 0);
}

void close_file(machine &m) {
  uint16_t h = reg16(m, UC_X86_REG_BX);
  int fd = host_fd(h);
  if (fd < 0)
    return error(m, ERR_HANDLE);
  if (h > 4)
    close(fd);
  g_fds[h] = -1;
  ok(m, 0);
}

void read_file(machine &m) {
  uint16_t h = reg16(m, UC_X86_REG_BX), n = reg16(m, UC_X86_REG_CX);
  int fd = host_fd(h);
  if (fd < 0)
    return error(m, ERR_HANDLE);
  std::vector<uint8_t> b(n);
  ssize_t got = n ? read(fd, b.data(), n) : 0;
  if (got < 0)
    return error(m, ERR_DENIED);
  uc_mem_write(m.uc, linear(reg16(m, UC_X86_REG_DS), reg16(m, UC_X86_REG_DX)),
               b.data(), (size_t)got);
  ok(m, (uint16_t)got);
}

void write_file(machine &m) {
  uint16_t h = reg16(m, UC_X86_REG_BX), n = reg16(m, UC_X86_REG_CX);
  int fd = host_fd(h);
  if (fd < 0)
    return error(m, ERR_HANDLE);
  std::vector<uint8_t> b =
      read_guest(m, reg16(m, UC_X86_REG_DS), reg16(m, UC_X86_REG_DX), n);
  if (fd == STDOUT_FILENO) {
    console_write((const char *)b.data(), b.size());
    return ok(m, n);
  }
  ssize_t put = n ? write(fd, b.data(), n) : 0;
  if (put < 0)
    return error(m, ERR_DENIED);
  ok(m, (uint16_t)put);
}

void seek_file(machine &m) {
  uint16_t h = reg16(m, UC_X86_REG_BX);
  int fd = host_fd(h);
  if (fd < 0)
    return error(m, ERR_HANDLE);
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  uint16_t mode = reg16(m, UC_X86_REG_AX) & 0xFF;
  if (mode > 2)
    return error(m, ERR_FUNCTION);
  int32_t offset = (int32_t)((uint32_t)reg16(m, UC_X86_REG_CX) << 16 |
                             reg16(m, UC_X86_REG_DX));
  off_t at = lseek(fd, mode == 0 ? (off_t)(uint32_t)offset : (off_t)offset,
                   whence[mode]);
  if (at < 0)
    return error(m, ERR_DENIED);
  set_reg16(m, UC_X86_REG_DX, (uint16_t)((uint32_t)at >> 16));
  ok(m, (uint16_t)at);
}

// Keys that another program types, through a pipe, come from the
// machine's keyboard; a file given as standard input is a file to DOS.
bool keyboard_pipe() {
  struct stat st;
  return fstat(STDIN_FILENO, &st) == 0 &&
         (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// IOCTL 00h: device information. The console's handles are character
// devices, standard input too when keys come through a pipe; a
// redirected handle is a file, as DOS reports it.
void device_info(machine &m) {
  uint16_t h = reg16(m, UC_X86_REG_BX);
  int fd = host_fd(h);
  if (fd < 0)
    return error(m, ERR_HANDLE);
  uint16_t info = 0;
  if (h <= 4 && (h > 2 || isatty(fd) || (h == 0 && keyboard_pipe())))
    info = h == 0 ? DEVICE_CONSOLE_IN
                  : (h <= 2 ? DEVICE_CONSOLE_OUT : DEVICE_OTHER);
  set_reg16(m, UC_X86_REG_DX, info);
  ok(m, info);
}

}  // namespace

void int21(machine &m) {
  uint16_t ax = reg16(m, UC_X86_REG_AX);
  switch (ax >> 8) {
    case 0x07:
      return key_input(m, false);
    case 0x08:
      return key_input(m, true);
    case 0x09:
      return print_string(m);
    case 0x25:
      return set_vector(
          m, (uint8_t)ax,
          (uint32_t)reg16(m, UC_X86_REG_DS) << 16 | reg16(m, UC_X86_REG_DX));
    case 0x30:
      set_reg16(m, UC_X86_REG_BX, 0);
      set_reg16(m, UC_X86_REG_CX, 0);
      return set_reg16(m, UC_X86_REG_AX, 0x0005);  // DOS 5.0
    case 0x35: {
      uint32_t v = get_vector(m, (uint8_t)ax);
      set_reg16(m, UC_X86_REG_ES, (uint16_t)(v >> 16));
      return set_reg16(m, UC_X86_REG_BX, (uint16_t)v);
    }
    case 0x3C:
      return open_file(m, true);
    case 0x3D:
      return open_file(m, false);
    case 0x3E:
      return close_file(m);
    case 0x3F:
      if (reg16(m, UC_X86_REG_BX) == 0)  // keys from a file (key_file.cpp)
        return read_keys(m);
      return read_file(m);
    case 0x41:
      return delete_file(m);
    case 0x40:
      return write_file(m);
    case 0x42:
      return seek_file(m);
    case 0x44:
      if ((ax & 0xFF) == 0x00)
        return device_info(m);
      break;
    case 0x48:
    case 0x49:
    case 0x4A:
      return dos_memory(m);
    case 0x56:
      return rename_file(m);
    case 0x4C:
      m.status = ax & 0xFF;
      m.running = false;
      uc_emu_stop(m.uc);
      return;
  }
  fail(m, "INT 21h service %02Xh (AX=%04X) is not provided", ax >> 8, ax);
}

}  // namespace dosm
