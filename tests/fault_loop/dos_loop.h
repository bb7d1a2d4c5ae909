// The DOS builds' saves under the fault loop (harness.h), over every DOS
// call they make on the emulated machine's drive: for k = 1, 2, ... the
// k-th call fails (each kind of error, DOSMACHINE_FAIL), or the machine is
// ended right after it (SIGKILL and each signal it catches,
// DOSMACHINE_END), until k passes the last call and the save runs through
// untouched. After every run the named file is as it was or as the run
// without a fault left it, whole (bytes, mode, owner, group, extended
// attributes); no other entry of the folder changed, went, or came; every
// message of the save is true of the folder; the status is the one the
// exit statuses give.
#ifndef TESTS_FAULT_LOOP_DOS_LOOP_H
#define TESTS_FAULT_LOOP_DOS_LOOP_H

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "tests/fault_loop/harness.h"

namespace dos_loop {

using fault_loop::entry;
using fault_loop::fault;
using fault_loop::folder;
using fault_loop::verdict;

// A file the folder holds before the save.
struct file {
  std::string bytes;
  mode_t mode = 0644;
};

// One save of one DOS program in a folder of its own (dos_operations.cpp).
struct operation {
  std::string build;  // dos16, dos32
  std::string program;
  std::string what;  // "avrprog flash save onto an existing file"
  std::string keys;  // the menu key, the name's Enter, Enter, Q
  std::string name;  // the name the program saves to, as it shows it
  std::string host;  // the named file in the folder, as DOS makes it
  std::map<std::string, file> files;       // what the folder holds before
  std::map<std::string, std::string> env;  // the drive's conditions
  // What the save comes to without a fault: "saved", "refused", "no room".
  std::string outcome;
  bool in_place = false;  // its new content is written over the old
};
std::vector<operation> operations();
std::string test_name(const operation &op);

// The faults of the drive's calls: DOS's errors, a write cut short, a
// full disk, and the signals that DOSMACHINE_END sends.
std::vector<fault> faults();

// One run of the machine (dos_run.cpp).
struct run_result {
  int status = -1;  // or -1 when a signal ended it
  int signal = 0;
  std::string out, err;
  folder before, after;  // the folder as the machine found and left it
  // The DOS calls on the drive it made, by their services ("3D", "40").
  std::vector<std::string> calls;
};
// The program of op on the emulated machine, in a fresh folder holding
// op's files, keys from a file, env on top of op's.
run_result run_machine(const operation &op,
                       const std::map<std::string, std::string> &env);
bool programs_built(void);

// What one run left, judged (dos_check.cpp) against the folder before and
// the folder the run without a fault left.
struct expected {
  const folder *before;
  const folder *fresh;
  int status;  // the exit status, where no signal ends the run
  int signal;  // the signal that ends it, or 0
};
verdict judge_run(const operation &op, const run_result &r,
                  const expected &want);

// The loop over one save (dos_loop.cpp), its runs side by side.
fault_loop::tally run_loop(const operation &op);

}  // namespace dos_loop

#endif
