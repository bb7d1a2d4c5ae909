// The host build's side of the fault loop: the file system calls counted
// through the declared seam (host_set_file_syscalls), the k-th failed or
// followed by the end of the process; each run in a child of its own, in
// the folder of the operation, as the program would run there.
#ifndef TESTS_FAULT_LOOP_HOST_CALLS_H
#define TESTS_FAULT_LOOP_HOST_CALLS_H

#include <map>
#include <string>
#include <vector>

#include "tests/fault_loop/harness.h"

namespace fault_loop {

// In the child: the calls are counted from here on (those before are no
// step of the operation).
void count_from_here(void);
// In the child: the program's own start (mcsprog's name, break keys off).
void start_program(void);
// In the child: what the program does at its next port access, and its
// end by Q.
[[noreturn]] void end_program(void);

struct outcome {
  int status = -1;  // exit status, or -1
  int signal = 0;   // the signal it died of, or 0
  std::string out, err;
  long calls = 0;  // counted
};

// One file-changing operation of the host build, as the loop runs it.
struct host_operation {
  std::string name;
  std::map<std::string, std::string> env;  // ALL03_* of the run
  std::string keys;                        // standard input
  bool as_nobody = false;                  // the run as user nobody
  void (*setup)(const std::string &dir);   // the folder before
  void (*body)(void);  // in the child, in the folder: ends the process
  std::vector<std::string> named;  // the files the operation may change
  // What is wrong with a run: the named files, the messages, the status.
  // f is null for the run with no fault, whose folder is fresh's.
  verdict (*judge)(const folder &before, const folder &fresh,
                   const folder &after, const outcome &o, const fault *f);
};

// Every step of the operation with every fault (a sample but for
// FAULT_LOOP=whole); failures in words in the tally.
tally run_host_loop(const host_operation &op);
// The loop as a test (expect_whole): its line printed, each failure said.
void expect_whole_loop(const host_operation &op);
// The caught signals of the host build (SIGTERM, SIGHUP, ...).
std::vector<int> caught_signals(void);
// The faults of the host's calls: each fails with EIO, ENOSPC, EACCES and
// EPERM, a write moves half, SIGKILL, and then each caught signal.
std::vector<fault> faults(void);
// SIGINT and SIGQUIT, which the program ignores while its break keys are
// off.
bool break_signal(int sig);

// The status a fault must give: SIGKILL and a caught signal end the
// process by it (a break key's also may not); otherwise the status given.
std::string status_wrong(const outcome &o, const fault *f, int status);

}  // namespace fault_loop

#endif
