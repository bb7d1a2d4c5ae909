// Keys that another program types, through a pipe, are the machine's
// keyboard, as a terminal's are; a file given as standard input is a file
// to DOS, and the null device (/dev/null) DOS's NUL. Their bytes reach the
// program as they are, as DOS gives them, through service 3Fh and the
// console services alike: a program that wants a CR LF taken as one Enter
// must take it so itself. Each read is a key wait; the end gives no byte.
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "pc/machine.h"
#include "pc/signal_ending.h"
#include "pc/terminal_keys.h"
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/dos/services.h"

namespace dosm {

bool keys_through_pipe(void) {
  struct stat st;
  return fstat(STDIN_FILENO, &st) == 0 &&
         (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

bool keys_from_null_device(void) {
  struct stat in, null;
  return fstat(STDIN_FILENO, &in) == 0 && S_ISCHR(in.st_mode) &&
         stat("/dev/null", &null) == 0 && in.st_rdev == null.st_rdev;
}

bool keys_from_keyboard(void) {
  return isatty(STDIN_FILENO) || keys_through_pipe();
}

int standard_input_byte(void) {
  return keys_from_keyboard() ? console_key()
                              : pc::stdin_byte(-1, pc::signal_point);
}

void read_keys(machine &m) {
  uint16_t n = reg16(m, UC_X86_REG_CX);
  pc::machine_key_wait();
  std::vector<uint8_t> b;
  while (b.size() < n) {
    int c = standard_input_byte();
    if (c < 0)
      break;
    b.push_back((uint8_t)c);
  }
  if (!b.empty())
    uc_mem_write(m.uc, linear(reg16(m, UC_X86_REG_DS), reg16(m, UC_X86_REG_DX)),
                 b.data(), b.size());
  set_reg16(m, UC_X86_REG_AX, (uint16_t)b.size());
  set_carry(m, false);
}

}  // namespace dosm
