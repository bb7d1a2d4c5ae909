// The fault loop, as the best-tested storage code is tried: each
// file-changing operation run again and again, the k-th file system call
// of it failed (each kind of error, or a write cut short) or the process
// ended after it (SIGKILL, and each ending signal the program catches),
// for k = 1, 2, ... up to the calls the operation makes untouched. After
// every run the folder is compared with what it held before: the named
// files whole (as they were, or as the untouched run left them), nothing
// else changed, nothing left behind, every message true and the status as
// the exit statuses give it. What is shared by the loops of every build: the
// folder's pictures, the faults, the sample a quick run takes and the
// line each whole loop prints. FAULT_LOOP=whole runs every step.
#ifndef TESTS_FAULT_LOOP_HARNESS_H
#define TESTS_FAULT_LOOP_HARNESS_H

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fault_loop {

// One entry of a folder, as a run is judged by: its kind, rights, owner,
// bytes (a link's target) and extended attributes (its ACL among them).
struct entry {
  char kind = 0;  // 'f' file, 'l' symbolic link, 'd' folder, 'p' FIFO, 'o'
  unsigned mode = 0, uid = 0, gid = 0;
  std::string bytes;
  std::map<std::string, std::string> attributes;
  bool operator==(const entry &o) const {
    return kind == o.kind && mode == o.mode && uid == o.uid && gid == o.gid &&
           bytes == o.bytes && attributes == o.attributes;
  }
  bool operator!=(const entry &o) const { return !(*this == o); }
};
// A folder's entries by name; with subfolders, "sub/name" too.
typedef std::map<std::string, entry> folder;
folder picture(const std::string &dir);
// A few words on an entry (or on none), for a failure's message.
std::string describe(const entry *e);
const entry *find(const folder &f, const std::string &name);

// What a run puts in.
enum fault_kind { FAIL, SHORT_WRITE, END };
struct fault {
  fault_kind kind;
  int value;  // FAIL: the errno; END: the signal
};
std::string fault_name(const fault &f);
// The errors each call is failed with (EIO, ENOSPC, EACCES, EPERM), a
// write cut short, SIGKILL, and then the signals given.
std::vector<fault> faults(const std::vector<int> &caught_signals);

// What a run found wrong, each empty when it held.
struct verdict {
  std::string changed;  // a named file not whole, or another file changed
  std::string left;     // a file left behind
  std::string untrue;   // a message that is not what is on the disk, or
                        // a status the exit statuses do not give
  std::string context;  // what the run said, to show with a failure
};

// One operation's loop: run(k, fault) makes the run that puts the fault
// at the k-th call and judges it. Every step with every fault when
// FAULT_LOOP=whole, a few otherwise.
struct tally {
  long steps = 0, faults = 0, runs = 0, whole = 0, changed = 0, left = 0,
       untrue = 0;
  std::vector<std::string> failures;  // the first few, in words
};
bool whole_loop(void);
tally loop(long steps, const std::vector<fault> &kinds,
           const std::function<verdict(long k, const fault &f)> &run);
// The line a whole loop prints, which tools/fault-loop collects:
// "fault loop: BUILD OPERATION: S steps x F faults = R runs; R whole,
// 0 changed, 0 left behind, 0 untrue".
std::string line(const std::string &build, const std::string &operation,
                 const tally &t);

// A private folder that goes at the end of the test program.
std::string scratch(const std::string &what);
void remove_tree(const std::string &dir);

}  // namespace fault_loop

#endif
