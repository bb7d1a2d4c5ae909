// Keys that another program types, through a pipe, are the machine's
// keyboard; a file given as standard input is a file to DOS. Service 3Fh
// on standard input when it is a file (AVRPROG < KEYS.TXT): the
// file's bytes as the machine's keyboard gives a file of keys
// (console.cpp), so that one key file drives the host build and the DOS
// builds alike; each read is a key wait, and the file's end gives no byte.
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "pc/machine.h"
#include "tools/dosmachine/dos_machine.h"

namespace dosm {

bool keys_through_pipe(void) {
  struct stat st;
  return fstat(STDIN_FILENO, &st) == 0 &&
         (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

void read_keys(machine &m) {
  uint16_t n = reg16(m, UC_X86_REG_CX);
  pc::machine_key_wait();
  std::vector<uint8_t> b;
  while (b.size() < n) {
    int c = console_key();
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
