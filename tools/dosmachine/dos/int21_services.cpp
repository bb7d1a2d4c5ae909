// DOS INT 21h, the services the programs use: console input without echo
// (07h, 08h), the interrupt vectors (25h, 35h), the version (30h), the
// end with a status (4Ch), memory blocks (memory_blocks.cpp), the file
// services (file_services.cpp); and a '$'-ended text (09h), with which the
// start-ups refuse a CPU older than a 386.
#include "pc/machine.h"
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/dos/services.h"
#include "tools/dosmachine/product/product.h"

namespace dosm {

namespace {

// Ctrl-C read by a service that checks for it: DOS shows "^C" and calls
// INT 23h; when the handler returns with IRET the service starts again.
// DOS's own handler ends the program.
void ctrl_c(machine &m) {
  console_write("^C\r\n", 4);
  uint32_t v = get_vector(m, DOS_BREAK_INT);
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

// At the end of a file or NUL given as standard input DOS's console input
// gives no key and no error, and a program that waits for one waits for
// ever: the machine stops it there, where a PC would hang.
void key_input(machine &m, bool check_break) {
  pc::machine_key_wait();
  int c = standard_input_byte();
  if (c < 0 && !keys_from_keyboard())
    return fail(m,
                "service %02Xh waits for a key past the end of standard "
                "input (a file, or NUL), which DOS never gives",
                check_break ? DOS_KEY_NO_ECHO_CHECKED : DOS_KEY_NO_ECHO);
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

}  // namespace

void int21(machine &m) {
  uint16_t ax = reg16(m, UC_X86_REG_AX);
  if (file_service(m, (uint8_t)(ax >> 8)))
    return;
  change_over();
  switch (ax >> 8) {
    case DOS_KEY_NO_ECHO:
      return key_input(m, false);
    case DOS_KEY_NO_ECHO_CHECKED:
      return key_input(m, true);
    case DOS_PRINT_STRING:
      return print_string(m);
    case DOS_SET_VECTOR:
      return set_vector(
          m, (uint8_t)ax,
          (uint32_t)reg16(m, UC_X86_REG_DS) << 16 | reg16(m, UC_X86_REG_DX));
    case DOS_GET_VERSION:
      set_reg16(m, UC_X86_REG_BX, 0);
      set_reg16(m, UC_X86_REG_CX, 0);
      return set_reg16(m, UC_X86_REG_AX, 0x0005);  // DOS 5.0
    case DOS_GET_VECTOR: {
      uint32_t v = get_vector(m, (uint8_t)ax);
      set_reg16(m, UC_X86_REG_ES, (uint16_t)(v >> 16));
      return set_reg16(m, UC_X86_REG_BX, (uint16_t)v);
    }
    case DOS_ALLOCATE:
    case DOS_FREE_MEMORY:
    case DOS_RESIZE:
      return dos_memory(m);
    case DOS_EXIT:
      m.status = ax & 0xFF;
      m.running = false;
      uc_emu_stop(m.uc);
      return;
  }
  fail(m, "INT 21h service %02Xh (AX=%04X) is not provided", ax >> 8, ax);
}

}  // namespace dosm
