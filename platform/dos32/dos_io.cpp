// DOS calls of the 32-bit build: INT 21h in real mode through the host,
// names and file data passing through the transfer buffer, a buffer-full
// at a time.
#include <string.h>

#include "platform/dos/dos.h"
#include "platform/dos32/dpmi.h"
#include "platform/dos32/image.h"

enum { ERR_PATH_NOT_FOUND = 3, ERR_GENERAL = 31 };
enum { TRANSFER_SIZE = TRANSFER_PARAGRAPHS * 16 };

static dos_result int21(real_regs *r) {
  if (!real_int(DOS_INT, r))
    return {false, ERR_GENERAL, 0, 0, 0};
  return {!(r->flags & DPMI_CARRY), (uint16_t)r->eax, (uint16_t)r->ebx,
          (uint16_t)r->ecx, (uint16_t)r->edx};
}

dos_result dos_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
  real_regs r = {};
  r.eax = ax, r.ebx = bx, r.ecx = cx, r.edx = dx;
  return int21(&r);
}

dos_result dos_name_call(uint16_t ax, const char *name, uint16_t cx) {
  size_t n = strlen(name) + 1;
  if (n > TRANSFER_SIZE)
    return {false, ERR_PATH_NOT_FOUND, 0, 0, 0};
  transfer_put(name, n);
  real_regs r = {};
  r.eax = ax, r.ecx = cx, r.ds = transfer_segment(), r.edx = 0;
  return int21(&r);
}

// Both names in the transfer buffer, one after the other.
dos_result dos_rename(const char *old_name, const char *new_name) {
  size_t a = strlen(old_name) + 1, b = strlen(new_name) + 1;
  if (a + b > TRANSFER_SIZE)
    return {false, ERR_PATH_NOT_FOUND, 0, 0, 0};
  char both[TRANSFER_SIZE];
  memcpy(both, old_name, a);
  memcpy(both + a, new_name, b);
  transfer_put(both, a + b);
  real_regs r = {};
  r.eax = DOS_RENAME << 8, r.ds = transfer_segment(), r.edx = 0;
  r.es = transfer_segment(), r.edi = (uint32_t)a;
  return int21(&r);
}

// One read or write of at most a buffer-full, at the transfer buffer.
static dos_result transfer_call(uint8_t service, uint16_t handle,
                                uint16_t part) {
  real_regs r = {};
  r.eax = (uint32_t)service << 8, r.ebx = handle, r.ecx = part;
  r.ds = transfer_segment(), r.edx = 0;
  return int21(&r);
}

static uint16_t part_of(uint16_t left) {
  return left < TRANSFER_SIZE ? left : (uint16_t)TRANSFER_SIZE;
}

// A short count ends the transfer, as it ends DOS's own.
dos_result dos_read(uint16_t handle, void *buf, uint16_t n) {
  uint16_t done = 0;
  while (done < n) {
    uint16_t part = part_of((uint16_t)(n - done));
    dos_result got = transfer_call(DOS_READ, handle, part);
    if (!got.ok)
      return done ? dos_result{true, done, 0, 0, 0} : got;
    transfer_get((char *)buf + done, got.ax);
    done = (uint16_t)(done + got.ax);
    if (got.ax < part)
      break;
  }
  return {true, done, 0, 0, 0};
}

dos_result dos_write(uint16_t handle, const void *buf, uint16_t n) {
  uint16_t done = 0;
  while (done < n) {
    uint16_t part = part_of((uint16_t)(n - done));
    transfer_put((const char *)buf + done, part);
    dos_result put = transfer_call(DOS_WRITE, handle, part);
    if (!put.ok)
      return done ? dos_result{true, done, 0, 0, 0} : put;
    done = (uint16_t)(done + put.ax);
    if (put.ax < part)
      break;
  }
  return {true, done, 0, 0, 0};
}
