// The DOS builds' saves tried by a loop over every DOS call they make on
// the emulated machine's drive: for k = 1, 2, ... the k-th call fails
// (each kind of error, DOSMACHINE_FAIL), or the machine is ended right
// after it (SIGKILL and each signal it catches, DOSMACHINE_END), until k
// passes the last call and the save runs through untouched. After every
// run the named file holds its old bytes or its new bytes, whole; no other
// file of the folder changed, went, or came; every message of the save is
// true of the folder; the status is the one the exit statuses give.
#ifndef TESTS_FAULT_LOOP_DOS_LOOP_H
#define TESTS_FAULT_LOOP_DOS_LOOP_H

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace dos_loop {

struct folder_file {
  std::string bytes;
  mode_t mode = 0644;
  bool directory = false;
};
using folder = std::map<std::string, folder_file>;

// One save of one DOS program in a folder of its own (dos_operations.cpp).
struct operation {
  std::string build;  // dos16, dos32
  std::string program;
  std::string what;  // "avrprog flash save onto an existing file"
  std::string keys;  // the menu key, the name's Enter, Enter, Q
  std::string name;  // the name the program saves to, as it shows it
  std::string host;  // the named file in the folder, as DOS makes it
  folder files;      // what the folder holds before
  std::map<std::string, std::string> env;  // the drive's conditions
  // What the save comes to without a fault: "saved", "refused", "no room".
  std::string outcome;
  bool in_place = false;  // its new content is written over the old
};
std::vector<operation> operations();
std::string test_name(const operation &op);

// A fault at the k-th call: an error kind of DOSMACHINE_FAIL ("53",
// "short", ...), or a signal that DOSMACHINE_END sends.
struct fault {
  std::string name;
  std::string fail;
  int signal = 0;
};
std::vector<fault> faults();

// One run of the machine (dos_run.cpp).
struct run_result {
  int status = -1;  // or -1 when a signal ended it
  int signal = 0;
  std::string out, err;
  folder after;
  // The DOS calls on the drive it made, by their services ("3D", "40").
  std::vector<std::string> calls;
};
// The program of op on the emulated machine, in a fresh folder holding
// op's files, keys from a file, env on top of op's.
run_result run_machine(const operation &op,
                       const std::map<std::string, std::string> &env);
bool programs_built(void);

// What one run left, judged (dos_check.cpp) against the folder before and
// the named file's new content and mode, from the run without a fault.
struct judged {
  bool changed = false, left_behind = false, untrue = false;
  std::string why;
};
struct expected {
  const folder *before;
  const folder_file *fresh;  // the named file after the run without a fault
  int status;                // or -1 with signal
  int signal;
};
judged judge_run(const operation &op, const run_result &r,
                 const expected &want);

// The loop (dos_loop.cpp): every step and fault, or with sample a few
// faults at each step, in jobs runs at a time.
struct tally {
  long steps = 0, faults = 0, runs = 0;
  long whole = 0, changed = 0, left_behind = 0, untrue = 0;
  std::vector<std::string> failures;  // the first few, described
  std::string line(const operation &op) const;
};
tally run_loop(const operation &op, bool sample, int jobs);

}  // namespace dos_loop

#endif
