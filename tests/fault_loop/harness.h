// The fault loop, as the best-tested storage code is tried: each
// file-changing operation run again and again, the k-th file system call
// of it failed (each kind of error, or a write cut short) or the process
// ended after it (SIGKILL, and each ending signal the program catches),
// for k = 1, 2, ... up to the calls the operation makes untouched. After
// every run the folder is compared with what it held before: the named
// files whole (as they were, or as the untouched run left them), nothing
// else changed, nothing left behind, every message true and the status as
// the exit statuses give it. What is shared by the loops of every build
// (host_*.cpp the host build's, dos_*.cpp the DOS builds' on the emulated
// machine): the folder's pictures and what a run did to the files it does
// not name, the faults' form, the loop with the sample a quick run takes,
// its runs side by side where they can go so, and the line each whole loop
// prints. FAULT_LOOP=whole runs every step.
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

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);

// What a run puts in at its k-th call; each build's loop has its list.
enum fault_kind {
  FAIL,         // the call fails with the error value
  SHORT_WRITE,  // a write moves half of what it was given
  FULL_DISK,    // no room on the drive from that call on
  END           // the process is sent the signal value right after it
};
struct fault {
  fault_kind kind;
  int value;         // FAIL: the system's error number; END: the signal
  std::string name;  // for a failure's message: "fails with EIO"
};
// END with the signal, named "then SIGKILL".
fault ending(int sig);

// What a run found wrong, each empty when it held.
struct verdict {
  std::string changed;  // a named file not whole, or another file changed
  std::string left;     // a file left behind
  std::string untrue;   // a message that is not what is on the disk, or
                        // a status the exit statuses do not give
  std::string context;  // what the run said, to show with a failure
};
// What judges of every build share: the named file old (as before) or as
// the untouched run left it; "" or what it is instead.
std::string old_or_new(const std::string &name, const folder &before,
                       const folder &fresh, const folder &after);
// Every entry but the named ones (and what is below a named folder) as it
// was, into v->changed, and none new, into v->left.
void judge_others(const std::vector<std::string> &named, const folder &before,
                  const folder &after, verdict *v);

// One operation's loop: run(k, fault) makes the run that puts the fault
// at the k-th call and judges it, up to jobs runs at a time (runs that
// share nothing may go side by side). Every step with every fault when
// FAULT_LOOP=whole; otherwise at each step a few faults, in turn, so that
// each fault comes at some step.
struct tally {
  long steps = 0, faults = 0, runs = 0, whole = 0, changed = 0, left = 0,
       untrue = 0;
  std::vector<std::string> failures;  // the first few, in words
};
bool whole_loop(void);
tally loop(long steps, const std::vector<fault> &kinds,
           const std::function<verdict(long k, const fault &f)> &run, int jobs);
// The runs at a time for a loop whose runs may go side by side: one for a
// sample, which runs beside ctest's other tests; for a whole loop
// FAULT_LOOP_JOBS, or half the machine's cores.
int jobs(void);
// The line a whole loop prints, which tools/fault-loop collects:
// "fault loop: BUILD OPERATION: S steps x F faults = R runs; R whole,
// 0 changed, 0 left behind, 0 untrue".
std::string line(const std::string &build, const std::string &operation,
                 const tally &t);
// The loop as a test: its line printed (a sample's as such), each failure
// said, and every run whole with nothing left behind or untrue.
void expect_whole(const std::string &build, const std::string &operation,
                  const tally &t);

// A private folder, for the caller to remove with remove_tree.
std::string scratch(const std::string &what);
void remove_tree(const std::string &dir);

}  // namespace fault_loop

#endif
