// The saves the loop tries: each program's save (avrprog's flash and
// EEPROM, mcsprog's flash) on each DOS build, onto a new name, onto an
// existing file (hidden, a file of the user's by the name the save would
// pick first), onto a read-only one, on a full disk, and on a disk with
// room for the new content in place only; and the faults put into each
// call.
#include <ctype.h>
#include <signal.h>

#include "tests/fault_loop/dos_loop.h"

namespace dos_loop {

namespace {

const char kOther[] = "OTHER.TXT", kUserCopy[] = "ALL03$00.TMP";
const unsigned CLUSTER = 512;  // of DOSMACHINE_DISK_FREE

// Bytes that differ from the image every save writes.
std::string old_bytes(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) {
    seed = seed * 1103515245u + 12345u;
    s[i] = (char)(seed >> 16 | 1);
  }
  return s;
}

const struct {
  const char *program, *memory, *key, *name, *host;
  size_t size;
} kSaves[] = {
    {"avrprog", "flash", "3", "flash90.bin", "FLASH90.BIN", 8192},
    {"avrprog", "EEPROM", "5", "eeprom90.bin", "EEPROM90.BIN", 512},
    {"mcsprog", "flash", "3", "flash89.bin", "FLASH89.BIN", 8192},
};

}  // namespace

std::vector<operation> operations() {
  std::vector<operation> ops;
  for (const char *build : {"dos16", "dos32"})
    for (const auto &s : kSaves) {
      operation base;
      base.build = build;
      base.program = s.program;
      base.keys = std::string(s.key) + "\r\rq";
      base.name = s.name;
      base.host = s.host;
      base.files[kOther] = {"a file of the user's\r\n", 0644};
      std::string what = std::string(s.program) + " " + s.memory + " save ";

      operation op = base;
      op.what = what + "onto a new name";
      op.outcome = "saved";
      ops.push_back(op);

      op = base;
      op.what = what + "onto an existing file";
      op.files[s.host] = {old_bytes(s.size * 3 / 8, 1), 0645};
      op.files[kUserCopy] = {old_bytes(100, 2), 0644};
      op.outcome = "saved";
      ops.push_back(op);

      op = base;
      op.what = what + "onto a read-only file";
      op.files[s.host] = {old_bytes(s.size, 3), 0444};
      op.outcome = "refused";
      ops.push_back(op);

      op = base;
      op.what = what + "on a full disk";
      op.files[s.host] = {"", 0644};
      op.env["DOSMACHINE_DISK_FREE"] = "0";
      op.outcome = "no room";
      ops.push_back(op);

      op = base;
      op.what = what + "with room only in place";
      op.files[s.host] = {old_bytes(s.size, 4), 0644};
      op.env["DOSMACHINE_DISK_FREE"] =
          std::to_string(s.size / 2 / CLUSTER * CLUSTER);
      op.outcome = "saved";
      op.in_place = true;
      ops.push_back(op);
    }
  return ops;
}

std::string test_name(const operation &op) {
  std::string n = op.build + "_" + op.what;
  for (char &c : n)
    if (!isalnum((unsigned char)c))
      c = '_';
  return n;
}

std::vector<fault> faults() {
  std::vector<fault> f = {
      {fault_loop::FAIL, 0x53, "fails with 53h"},  // a disk error answered Fail
      {fault_loop::FAIL, 0x05, "fails with 05h"},  // access denied
      {fault_loop::SHORT_WRITE, 0, "writes half"},
      {fault_loop::FULL_DISK, 0, "fills the disk"},
  };
  // SIGKILL; the signals the machine ends on cleanly; Ctrl-C and
  // Ctrl-Break, which it ignores while the program's handlers are on;
  // its own faults, which end it where it is.
  for (int sig : {SIGKILL, SIGTERM, SIGHUP, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                  SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGINT, SIGQUIT,
                  SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    f.push_back(fault_loop::ending(sig));
  return f;
}

}  // namespace dos_loop
