// INT 24h as DOS calls it when a drive fails in the middle of a call. The
// program's own handler runs on the machine's CPU, in real mode and on the
// stack DOS would give it: the caller's registers pushed (AX, BX, CX, DX,
// SI, DI, BP, DS, ES, then the return of its INT 21h), AH the kind of the
// error, AL the drive, DI the error code, BP:SI a block device's header.
// Its IRET comes back to the machine, which takes its answer from AL. A
// DPMI client's call reaches DOS through the host, so its handler runs in
// real mode on the host's own stack, as a host reflects the interrupt.
// Where the vector still leads to the machine's own handler, DOS's
// question is asked on the console, as COMMAND.COM asks it, and the key
// typed is the answer. Fail fails the call (53h), Retry tries it again,
// Ignore reports it done and Abort ends the program.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "pc/machine.h"
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/dos/services.h"
#include "tools/dosmachine/product/product.h"

namespace dosm {

namespace {

const uint16_t RETURN_AT = 0xC7F0;      // where the handler's IRET comes to
const uint16_t HOST_STACK = 0xC7E0;     // a DPMI client's handler's stack
const uint16_t DEVICE_HEADER = 0xC800;  // what BP:SI point at
const uint16_t FLAGS_IF_TF = 0x0300;
// Retry is answered again and again only by a program that hangs on DOS.
const int RETRY_LIMIT = 100;

// The registers DOS pushes for the handler, in the order they lie from
// the lowest address up, after the INT 24h's own return.
const int kPushed[] = {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX,
                       UC_X86_REG_DX, UC_X86_REG_SI, UC_X86_REG_DI,
                       UC_X86_REG_BP, UC_X86_REG_DS, UC_X86_REG_ES};
const int kKept[] = {UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_DS,
                     UC_X86_REG_ES};

// DOS's question, and the key that answers it.
int ask(machine &m, uint8_t ah, uint8_t al, uint8_t code) {
  const char *what = code == DOS_CRITICAL_WRITE_PROTECTED ? "Write protect"
                     : code == DOS_CRITICAL_NOT_READY     ? "Not ready"
                                                          : "General failure";
  char text[160];
  snprintf(text, sizeof text, "\r\n%s error %s drive %c\r\nAbort, Retry, %s%s?",
           what, ah & DOS_CRITICAL_WRITE ? "writing" : "reading", 'A' + al,
           ah & DOS_CRITICAL_IGNORE_ALLOWED ? "Ignore, " : "",
           ah & DOS_CRITICAL_FAIL_ALLOWED ? "Fail" : "");
  console_write(text, strlen(text));
  static const char kKeys[] = "IRAF";  // by action
  for (;;) {
    pc::machine_key_wait();
    int c = console_key();
    if (c < 0) {
      input_ended(m);
      return -1;
    }
    const char *k = strchr(kKeys, toupper(c & 0xFF));
    if (!k || !(c & 0xFF))
      continue;
    int action = (int)(k - kKeys);
    if ((action == DOS_CRITICAL_IGNORE &&
         !(ah & DOS_CRITICAL_IGNORE_ALLOWED)) ||
        (action == DOS_CRITICAL_FAIL && !(ah & DOS_CRITICAL_FAIL_ALLOWED)))
      continue;
    char echo[4] = {(char)toupper(c), '\r', '\n', 0};
    console_write(echo, 3);
    return action;
  }
}

void put_device_header(machine &m) {
  // Next driver FFFF:FFFF, attributes 0 (a block device), one unit.
  const uint8_t header[18] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0,
                              0,    1,    0,    0,    0, 0, 0, 0, 0};
  uc_mem_write(m.uc, linear(ROM_SEG, DEVICE_HEADER), header, sizeof header);
}

// The CPU the handler runs on: a real-mode CPU of its own, given the
// machine's memory before and the memory it changed given back after, so
// that the machine's own CPU, in whatever mode a DPMI client left it, is
// not touched. INT 21h from the handler is served as from the program.
uc_engine *g_handler_cpu;
const uint32_t PAGE = 0x1000;
const size_t HANDLER_STEPS = 10000000;

void on_handler_interrupt(uc_engine *uc, uint32_t intno, void *data) {
  (void)uc;
  machine &m = *(machine *)data;
  if (intno == DOS_INT)
    return int21(m);
  fail(m, "interrupt %02Xh in the INT 24h handler", intno);
}

bool handler_cpu(machine &m) {
  if (g_handler_cpu)
    return true;
  uc_hook h;
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &g_handler_cpu) != UC_ERR_OK ||
      uc_mem_map(g_handler_cpu, 0, MEMORY_SIZE, UC_PROT_ALL) != UC_ERR_OK ||
      uc_hook_add(g_handler_cpu, &h, UC_HOOK_INTR, (void *)on_handler_interrupt,
                  &m, 1, 0) != UC_ERR_OK) {
    fail(m, "no CPU for the INT 24h handler");
    return false;
  }
  return true;
}

// The program's handler at vector, to its IRET.
int run_handler(machine &m, uint32_t vector, uint8_t ah, uint8_t al,
                uint8_t code) {
  if (!handler_cpu(m))
    return -1;
  uint16_t flags = reg16(m, UC_X86_REG_FLAGS);
  uint16_t frame[3 + 9 + 3] = {RETURN_AT, ROM_SEG, flags};
  for (int i = 0; i < 9; i++)
    frame[3 + i] = reg16(m, kPushed[i]);
  uint16_t kept[5];
  for (int i = 0; i < 5; i++)
    kept[i] = reg16(m, kKept[i]);
  // The program's own stack, or for a DPMI client's call the host's.
  uint16_t ss = ROM_SEG, sp = HOST_STACK;
  frame[12] = RETURN_AT, frame[13] = ROM_SEG, frame[14] = flags;
  if (!m.reflected) {
    ss = reg16(m, UC_X86_REG_SS), sp = reg16(m, UC_X86_REG_SP);
    frame[12] = reg16(m, UC_X86_REG_IP), frame[13] = reg16(m, UC_X86_REG_CS);
  }
  std::vector<uint8_t> before(MEMORY_SIZE), after(MEMORY_SIZE);
  uc_mem_read(m.uc, 0, before.data(), MEMORY_SIZE);
  uc_mem_write(g_handler_cpu, 0, before.data(), MEMORY_SIZE);

  uc_engine *cpu = m.uc;
  uint16_t *reflected = m.reflected;
  m.uc = g_handler_cpu;
  m.reflected = nullptr;
  sp = (uint16_t)(sp - sizeof frame);
  uc_mem_write(m.uc, linear(ss, sp), frame, sizeof frame);
  put_device_header(m);
  set_reg16(m, UC_X86_REG_SS, ss);
  set_reg16(m, UC_X86_REG_SP, sp);
  for (int i = 0; i < 5; i++)
    set_reg16(m, kKept[i], kept[i]);
  set_reg16(m, UC_X86_REG_AX, (uint16_t)(ah << 8 | al));
  set_reg16(m, UC_X86_REG_DI, code);
  set_reg16(m, UC_X86_REG_BP, ROM_SEG);
  set_reg16(m, UC_X86_REG_SI, DEVICE_HEADER);
  uint64_t eflags = (flags & ~FLAGS_IF_TF) | 0x0002;
  uc_reg_write(m.uc, UC_X86_REG_EFLAGS, &eflags);
  set_reg16(m, UC_X86_REG_CS, (uint16_t)(vector >> 16));
  uint32_t back = linear(ROM_SEG, RETURN_AT);
  uc_err e = uc_emu_start(m.uc, linear((uint16_t)(vector >> 16), vector), back,
                          0, HANDLER_STEPS);
  bool returned =
      linear(reg16(m, UC_X86_REG_CS), reg16(m, UC_X86_REG_IP)) == back;
  int action = reg16(m, UC_X86_REG_AX) & 0xFF;
  uc_mem_read(m.uc, 0, after.data(), MEMORY_SIZE);
  m.uc = cpu;
  m.reflected = reflected;
  for (uint32_t at = 0; at < MEMORY_SIZE; at += PAGE)
    if (memcmp(&before[at], &after[at], PAGE) != 0)
      uc_mem_write(m.uc, at, &after[at], PAGE);
  if (!m.running) {
    uc_emu_stop(m.uc);
    return -1;
  }
  if (e != UC_ERR_OK || !returned) {
    fail(m, "the program's INT 24h handler at %04X:%04X did not return",
         vector >> 16, vector & 0xFFFF);
    return -1;
  }
  return action;
}

// The program's handler, or DOS's own question on the console when the
// program has none: AH, AL and DI as DOS gives them; the action it answers,
// or -1 when the machine stopped.
int critical_error(machine &m, uint8_t ah, uint8_t al, uint8_t code) {
  if (machine_handler(m, DOS_CRITICAL_INT))
    return ask(m, ah, al, code);
  return run_handler(m, get_vector(m, DOS_CRITICAL_INT), ah, al, code);
}

// Abort: DOS ends the program as service 4Ch would, status 0, and puts
// back INT 22h to 24h as the program's PSP kept them, the machine's own;
// INT 1Bh stays as the program left it.
void abort_program(machine &m) {
  for (uint8_t n = DOS_TERMINATE_INT; n <= DOS_CRITICAL_INT; n++)
    set_machine_vector(m, n);
  m.status = 0;
  m.running = false;
  uc_emu_stop(m.uc);
}

// INT 24h for an error of the drive, asked again while the answer is Retry
// and retry says the error is still there.
access_answer raise_critical(machine &m, disk_area area, bool write,
                             uint8_t code, bool (*retry)(void *), void *arg) {
  for (int tries = 0;; tries++) {
    if (tries == RETRY_LIMIT) {
      fail(m, "the program answered a disk error with Retry %d times",
           RETRY_LIMIT);
      return ACCESS_STOPPED;
    }
    // DOS offers Ignore only where the data of a file is read or written.
    uint8_t allowed = DOS_CRITICAL_FAIL_ALLOWED | DOS_CRITICAL_RETRY_ALLOWED |
                      (area == AREA_DATA ? DOS_CRITICAL_IGNORE_ALLOWED : 0);
    uint8_t ah =
        (uint8_t)(allowed | area << 1 | (write ? DOS_CRITICAL_WRITE : 0));
    int action = critical_error(m, ah, DRIVE_C, code);
    // What is not allowed is turned into Fail, as DOS turns it.
    if (action == DOS_CRITICAL_IGNORE &&
        !(allowed & DOS_CRITICAL_IGNORE_ALLOWED))
      action = DOS_CRITICAL_FAIL;
    switch (action) {
      case DOS_CRITICAL_RETRY:
        if (retry(arg))
          continue;
        return ACCESS_GO;
      case DOS_CRITICAL_IGNORE:
        return ACCESS_IGNORED;
      case DOS_CRITICAL_FAIL:
        return ACCESS_FAILED;
      case DOS_CRITICAL_ABORT:
        abort_program(m);
        return ACCESS_STOPPED;
      default:
        return ACCESS_STOPPED;
    }
  }
}

// The drive made to fail stays so.
bool still_failing(void *) { return true; }

}  // namespace

access_answer disk_access(machine &m, disk_area area, bool write) {
  uint8_t code;
  if (!disk_refuses(write, &code))
    return ACCESS_GO;
  return raise_critical(m, area, write, code, still_failing, nullptr);
}

access_answer disk_write_fault(machine &m, bool (*retry)(void *), void *arg) {
  return raise_critical(m, AREA_DATA, true, DOS_CRITICAL_WRITE_FAULT, retry,
                        arg);
}

}  // namespace dosm
