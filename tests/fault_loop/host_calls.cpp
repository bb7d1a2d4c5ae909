/*
 * Runs a host operation in a forked child whose file system calls go through a table that counts
 * them and puts one fault at a chosen step. run_host_loop() makes a run without a fault first, for
 * the number of steps and the folder it leaves, then has loop() call run_once() on a folder set up
 * anew for each planned fault. The child fills the globals, installs the table and enters the
 * operation's body; nothing is counted until count_from_here(). The count lies in memory shared
 * with the parent, which can read it even after the child was killed.
 */
#include "tests/fault_loop/host_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pc/file_change.h"
#include "pc/file_syscalls.h"
#include "pc/signal_ending.h"
#include "platform/platform.h"

namespace fault_loop {
namespace {

// Shared with the children: the calls a run counted.
long *calls_counted(void) {
  // The mapping must exist before the fork for both sides to share it; run_once() sees to that by
  // zeroing the count first. A child that made it itself would count where the parent cannot look.
  static long *counted = [] {
    void *p = mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE,
                   MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
      abort();
    return (long *)p;
  }();
  return counted;
}

bool g_counting;
long g_at;  // the step the fault is put at; 0 for none
fault g_fault;
// The wrappers make the real calls through this table, so it is set before kCounting is installed.
const file_syscalls *g_lib;

// SIGKILL does not come back from here. A signal with a handler may, and then the step hands its
// result to the program as if the call had just ended.
void end_now(int sig) {
  if (sig == SIGKILL)
    kill(getpid(), SIGKILL);
  // As another process sends it: no SI_USER from this one, which the
  // program takes for a signal of its own writes.
  union sigval none = {};
  sigqueue(getpid(), sig, none);
}

// One call of the operation: counted, failed, cut short, or followed by
// the end.
template <typename R, typename Call>
R step(size_t *size, R failed, Call call) {
  if (!g_counting)
    return call();
  // Counted before the call is made, so a run killed right after step 7 still reports 7 calls.
  long at = ++*calls_counted();
  bool here = at == g_at;
  // The real call is not made at all: the program sees an error and the disk stays as it was.
  if (here && g_fault.kind == FAIL) {
    errno = g_fault.value;
    return failed;
  }
  // size points at the wrapper's own parameter, which its lambda reads by reference, so 1000
  // becomes a real write of 500. A single byte goes through whole, and calls that pass no size are
  // left as they are.
  if (here && g_fault.kind == SHORT_WRITE && size && *size > 1)
    *size /= 2;
  R r = call();
  // A handler run by end_now() may change errno, and the program must see the value its own call
  // left.
  int error = errno;
  if (here && g_fault.kind == END)
    end_now(g_fault.value);
  errno = error;
  return r;
}

FILE *c_fopen(const char *name, const char *mode) {
  return step<FILE *>(nullptr, nullptr,
                      [&] { return g_lib->fopen(name, mode); });
}
int c_open(const char *name, int flags, mode_t mode) {
  return step(nullptr, -1, [&] { return g_lib->open(name, flags, mode); });
}
// The descriptor goes whatever close says.
int c_close(int fd) {
  if (!g_counting)
    return g_lib->close(fd);
  bool here = ++*calls_counted() == g_at;
  // Unlike step(), the real call is made even when it is to fail; otherwise the descriptor would
  // stay open in the program, along with any lock held through it.
  int r = g_lib->close(fd);
  if (here && g_fault.kind == FAIL) {
    errno = g_fault.value;
    return -1;
  }
  if (here && g_fault.kind == END)
    end_now(g_fault.value);
  return r;
}
ssize_t c_pread(int fd, void *buf, size_t n, off_t at) {
  return step<ssize_t>(nullptr, -1,
                       [&] { return g_lib->pread(fd, buf, n, at); });
}
ssize_t c_write(int fd, const void *buf, size_t n) {
  return step<ssize_t>(&n, -1, [&] { return g_lib->write(fd, buf, n); });
}
ssize_t c_pwrite(int fd, const void *buf, size_t n, off_t at) {
  return step<ssize_t>(&n, -1, [&] { return g_lib->pwrite(fd, buf, n, at); });
}
int c_fstat(int fd, struct stat *st) {
  return step(nullptr, -1, [&] { return g_lib->fstat(fd, st); });
}
int c_fchmod(int fd, mode_t mode) {
  return step(nullptr, -1, [&] { return g_lib->fchmod(fd, mode); });
}
int c_fchown(int fd, uid_t owner, gid_t group) {
  return step(nullptr, -1, [&] { return g_lib->fchown(fd, owner, group); });
}
int c_ftruncate(int fd, off_t length) {
  return step(nullptr, -1, [&] { return g_lib->ftruncate(fd, length); });
}
int c_fallocate(int fd, int mode, off_t at, off_t length) {
  return step(nullptr, -1,
              [&] { return g_lib->fallocate(fd, mode, at, length); });
}
int c_fsync(int fd) {
  return step(nullptr, -1, [&] { return g_lib->fsync(fd); });
}
int c_fstatvfs(int fd, struct statvfs *st) {
  return step(nullptr, -1, [&] { return g_lib->fstatvfs(fd, st); });
}
int c_flock(int fd, int operation) {
  return step(nullptr, -1, [&] { return g_lib->flock(fd, operation); });
}
ssize_t c_flistxattr(int fd, char *list, size_t size) {
  return step<ssize_t>(nullptr, -1,
                       [&] { return g_lib->flistxattr(fd, list, size); });
}
ssize_t c_fgetxattr(int fd, const char *name, void *value, size_t size) {
  return step<ssize_t>(nullptr, -1,
                       [&] { return g_lib->fgetxattr(fd, name, value, size); });
}
int c_fsetxattr(int fd, const char *name, const void *value, size_t size,
                int flags) {
  return step(nullptr, -1,
              [&] { return g_lib->fsetxattr(fd, name, value, size, flags); });
}
int c_fremovexattr(int fd, const char *name) {
  return step(nullptr, -1, [&] { return g_lib->fremovexattr(fd, name); });
}
int c_link(const char *from, const char *to, int flags) {
  return step(nullptr, -1, [&] { return g_lib->link(from, to, flags); });
}
int c_unlink(const char *name) {
  return step(nullptr, -1, [&] { return g_lib->unlink(name); });
}
int c_rename(const char *from, const char *to) {
  return step(nullptr, -1, [&] { return g_lib->rename(from, to); });
}
int c_rename2(const char *from, const char *to, unsigned flags) {
  return step(nullptr, -1, [&] { return g_lib->rename2(from, to, flags); });
}
int c_stat(const char *name, struct stat *st) {
  return step(nullptr, -1, [&] { return g_lib->stat(name, st); });
}
int c_lstat(const char *name, struct stat *st) {
  return step(nullptr, -1, [&] { return g_lib->lstat(name, st); });
}
ssize_t c_readlink(const char *name, char *buf, size_t size) {
  return step<ssize_t>(nullptr, -1,
                       [&] { return g_lib->readlink(name, buf, size); });
}

// A new member of file_syscalls needs a wrapper and a line here, or calls through it would meet a
// null pointer instead of being counted.
const struct file_syscalls kCounting = {
    .fopen = c_fopen,
    .open = c_open,
    .close = c_close,
    .pread = c_pread,
    .write = c_write,
    .pwrite = c_pwrite,
    .fstat = c_fstat,
    .fchmod = c_fchmod,
    .fchown = c_fchown,
    .ftruncate = c_ftruncate,
    .fallocate = c_fallocate,
    .fsync = c_fsync,
    .fstatvfs = c_fstatvfs,
    .flock = c_flock,
    .flistxattr = c_flistxattr,
    .fgetxattr = c_fgetxattr,
    .fsetxattr = c_fsetxattr,
    .fremovexattr = c_fremovexattr,
    .link = c_link,
    .unlink = c_unlink,
    .rename = c_rename,
    .rename2 = c_rename2,
    .stat = c_stat,
    .lstat = c_lstat,
    .readlink = c_readlink,
};

const uid_t kNobodyId = 65534;

// A run of the operation with the fault at step at (0: none).
outcome run_once(const host_operation &op, const std::string &dir,
                 const std::string &results, long at, const fault &f) {
  write_file(results + "/keys", op.keys);
  *calls_counted() = 0;
  // Text still in the parent's buffers would be copied by the fork and could be written a second
  // time by the child.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open((results + "/keys").c_str(), O_RDONLY);
    int out =
        open((results + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err =
        open((results + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0)
      _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The child's working folder is the one being judged, and a core file written there would
    // count as left behind.
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    // unsetenv moves the later entries down into the gap, so e advances only when nothing was
    // removed. The name is copied out first, and op.env is applied afterwards so that it may set
    // ALL03_ variables itself.
    for (char **e = environ; *e;) {
      if (strncmp(*e, "ALL03_", 6) == 0) {
        std::string name(*e, strchr(*e, '=') - *e);
        unsetenv(name.c_str());
      } else {
        e++;
      }
    }
    for (const auto &kv : op.env)
      setenv(kv.first.c_str(), kv.second.c_str(), 1);
    // The order matters: once the user id is given up, the process may no longer change its
    // groups. The result files are already open by now, with the rights the test started with.
    if (op.as_nobody &&
        (setgroups(0, nullptr) || setgid(kNobodyId) || setuid(kNobodyId)))
      _exit(126);
    g_lib = host_file_syscalls();
    g_at = at;
    g_fault = f;
    host_set_file_syscalls(&kCounting);
    op.body();
    _exit(125);  // a body ends the process itself
  }
  outcome o;
  int st = 0;
  waitpid(pid, &st, 0);
  if (WIFEXITED(st))
    o.status = WEXITSTATUS(st);
  else if (WIFSIGNALED(st))
    o.signal = WTERMSIG(st);
  o.out = read_file(results + "/out");
  o.err = read_file(results + "/err");
  o.calls = *calls_counted();
  return o;
}

// The folder as the next start finds it: what a killed process left of
// its own removed by the next change of each named file.
void next_start(const host_operation &op, const std::string &dir) {
  for (const std::string &name : op.named)
    pc::sweep_leftovers((dir + "/" + name).c_str());
}

// The operation's own judge comes first; judge_others() then adds to the same verdict what
// happened to entries the operation does not name.
verdict judge_run(const host_operation &op, const folder &before,
                  const folder &fresh, const folder &after, const outcome &o,
                  const fault *f) {
  verdict v = op.judge(before, fresh, after, o, f);
  judge_others(op.named, before, after, &v);
  return v;
}

}  // namespace

// Zeroing again drops any earlier count, so step 1 is the first call after this point.
void count_from_here(void) {
  *calls_counted() = 0;
  g_counting = true;
}

void start_program(void) {
  static const plat_program program = {"mcsprog", nullptr, nullptr};
  static char name[] = "mcsprog";
  static char *argv[] = {name, nullptr};
  plat_start(1, argv, &program);
  break_disable();
  printf("started\n");
}

void end_program(void) {
  pc::signal_point();
  plat_exit(0);
  // Reached only if plat_exit() returns; without it control would go back to the body.
  _exit(0);
}

std::vector<int> caught_signals(void) {
  int n;
  const int *sigs = pc::ending_signals(&n);
  return std::vector<int>(sigs, sigs + n);
}

bool break_signal(int sig) { return pc::is_break_signal(sig); }

// Four errors, the short write and SIGKILL make six, plus one for each caught signal. step() has
// no branch for FULL_DISK, so adding that kind here would put in no fault.
std::vector<fault> faults(void) {
  std::vector<fault> out;
  for (int error : {EIO, ENOSPC, EACCES, EPERM})
    out.push_back(
        {FAIL, error, std::string("fails with ") + strerrorname_np(error)});
  out.push_back({SHORT_WRITE, 0, "writes half"});
  out.push_back(ending(SIGKILL));
  for (int sig : caught_signals())
    out.push_back(ending(sig));
  return out;
}

// After SIGKILL only death by it will do. Any other signal sent may end the process itself; a
// break signal may also leave it to finish with the expected status, while for the rest an
// ordinary exit is wrong even with that status. With no END fault, the status alone decides.
std::string status_wrong(const outcome &o, const fault *f, int status) {
  char text[200];
  if (f && f->kind == END && f->value == SIGKILL) {
    if (o.signal == SIGKILL)
      return "";
  } else if (f && f->kind == END && o.signal == f->value) {
    return "";
  } else if (f && f->kind == END && !break_signal(f->value)) {
    // A caught signal ends the process by itself, once what was under
    // way is done.
  } else if (o.signal == 0 && o.status == status) {
    return "";
  }
  snprintf(text, sizeof text, "ended with status %d, signal %d; expected %s",
           o.status, o.signal,
           f && f->kind == END ? sigabbrev_np(f->value)
                               : std::to_string(status).c_str());
  return text;
}

tally run_host_loop(const host_operation &op) {
  std::string top = scratch("fault-loop"), dir = top + "/folder",
              results = top + "/results";
  mkdir(results.c_str(), 0777);
  // mkdtemp gives the folder to its owner alone; a child that becomes nobody has to pass through
  // it to reach the operation's files.
  chmod(top.c_str(), 0755);
  // mkdir's mode is cut by the umask, so the rights are set again in full.
  chmod(results.c_str(), 0777);
  auto fresh_folder = [&] {
    remove_tree(dir);
    mkdir(dir.c_str(), 0755);
    op.setup(dir);
    return picture(dir);
  };
  folder before = fresh_folder();
  // Steps count from 1, so a fault at 0 is never met.
  outcome untouched = run_once(op, dir, results, 0, {FAIL, 0, "none"});
  folder fresh = picture(dir);
  tally t;
  // fresh stands here as the folder after the run too, so this run is held to the same rules on
  // other entries, messages and status as the faulted ones.
  verdict first = judge_run(op, before, fresh, fresh, untouched, nullptr);
  if (!first.changed.empty() || !first.left.empty() || !first.untrue.empty()) {
    t.failures.push_back("with no fault: " + first.changed + " " + first.left +
                         " " + first.untrue + "\nstandard output:\n" +
                         untouched.out + "\nstandard error:\n" + untouched.err);
    remove_tree(top);
    return t;
  }
  // One run at a time: each is made in the one folder, and counts its
  // calls in one place.
  t = loop(
      untouched.calls, faults(),
      [&](long k, const fault &f) {
        // The picture it returns is dropped: every run is judged against the first one, so
        // op.setup must make the same entries each time.
        fresh_folder();
        outcome o = run_once(op, dir, results, k, f);
        // Only a killed process is allowed leftovers for the next start to clear; after any other
        // ending they stay in the picture and are reported.
        if (o.signal == SIGKILL)
          next_start(op, dir);
        folder after = picture(dir);
        verdict v = judge_run(op, before, fresh, after, o, &f);
        // If the untouched run made 40 calls and this one only 39, a fault at step 40 was never
        // put in, and a pass would prove nothing. A fault in the messages or status found earlier
        // is kept instead.
        if (o.calls < k && v.untrue.empty())
          v.untrue = "the step was never reached: " + std::to_string(o.calls) +
                     " calls";
        v.context = "standard output: " + o.out.substr(0, 400) +
                    "; standard error: " + o.err.substr(0, 400);
        return v;
      },
      1);
  remove_tree(top);
  return t;
}

void expect_whole_loop(const host_operation &op) {
  expect_whole("host", op.name, run_host_loop(op));
}

}  // namespace fault_loop
