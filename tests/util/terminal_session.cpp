#include "tests/util/terminal_session.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace terminal {

const std::vector<int> end_signals = {SIGTERM,   SIGHUP,  SIGPIPE, SIGXFSZ,
                                      SIGXCPU,   SIGALRM, SIGUSR1, SIGUSR2,
                                      SIGVTALRM, SIGPROF};
const std::vector<int> fault_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                                        SIGABRT};
const std::vector<int> break_signals = {SIGINT, SIGQUIT};

namespace {

const int kWatched[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

double now_s() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

}  // namespace

std::ostream &operator<<(std::ostream &os, const dispositions &d) {
  char s[64];
  snprintf(s, sizeof s, "SigIgn %016llx SigCgt %016llx",
           (unsigned long long)d.ignored, (unsigned long long)d.caught);
  return os << s;
}

dispositions read_dispositions(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  dispositions d;
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("SigIgn:", 0) == 0)
      d.ignored = std::stoull(line.substr(7), nullptr, 16);
    if (line.rfind("SigCgt:", 0) == 0)
      d.caught = std::stoull(line.substr(7), nullptr, 16);
  }
  return d;
}

bool same_modes(const termios &a, const termios &b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

traced::traced(const setup &s)
    : signal_after_(s.signal_after),
      signal_at_(s.signal_at),
      resume_(s.signal_after.empty() ? PTRACE_CONT : PTRACE_SYSCALL) {
  struct winsize ws = {25, 80, 0, 0};
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0)
    ADD_FAILURE() << "openpty: " << strerror(errno);
  tcgetattr(slave_, &found_modes_);
  int in[2] = {-1, -1};
  if (!s.tty_in && pipe(in) != 0)
    ADD_FAILURE() << "pipe";
  char err_tmpl[] = "/tmp/all03-tty-err-XXXXXX";
  int err = mkstemp(err_tmpl);
  err_path_ = err_tmpl;

  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=/tmp", "TZ=UTC",
                                  "ALL03_CARD=virtual", "ALL03_CLOCK=virtual"};
  env.insert(env.end(), s.env.begin(), s.env.end());
  std::vector<std::string> args = {s.program};
  args.insert(args.end(), s.args.begin(), s.args.end());
  std::vector<char *> argv, envp;
  for (auto &a : args)
    argv.push_back(&a[0]);
  argv.push_back(nullptr);
  for (auto &e : env)
    envp.push_back(&e[0]);
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    if (!s.dir.empty() && chdir(s.dir.c_str()) != 0)
      _exit(126);
    setsid();
    if (s.controlling)
      ioctl(slave_, TIOCSCTTY, 0);
    dup2(s.tty_in ? slave_ : in[0], 0);
    dup2(slave_, 1);
    dup2(err, 2);
    for (int fd : {master_, slave_, err, in[0], in[1]})
      if (fd > 2)
        close(fd);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : kWatched)
      signal(sig, SIG_DFL);
    for (int sig : s.ignored)
      signal(sig, SIG_IGN);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(err);
  if (in[0] >= 0) {
    close(in[0]);
    in_pipe_ = in[1];
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // The first stop is the exec: what the program finds.
  int st;
  if (waitpid(pid_, &st, 0) != pid_ || !WIFSTOPPED(st)) {
    ADD_FAILURE() << "the program did not start under ptrace";
    reaped_ = true;
    return;
  }
  found_ = read_dispositions(pid_);
  ptrace(PTRACE_SETOPTIONS, pid_, nullptr,
         (void *)(long)(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL |
                        PTRACE_O_TRACESYSGOOD));
  ptrace((__ptrace_request)resume_, pid_, nullptr, nullptr);
}

traced::~traced() {
  if (!reaped_) {
    kill(pid_, SIGKILL);
    int st;
    while (waitpid(pid_, &st, __WALL) == pid_ && WIFSTOPPED(st))
      ptrace(PTRACE_CONT, pid_, nullptr, nullptr);
  }
  for (int fd : {master_, slave_, in_pipe_})
    if (fd >= 0)
      close(fd);
  unlink(err_path_.c_str());
}

bool traced::wait_for(const std::string &text) {
  double end = now_s() + 20;
  while (out_.find(text) == std::string::npos) {
    if (reaped_ || now_s() > end)
      return false;
    service(10);
  }
  return true;
}

void traced::finish() {
  double end = now_s() + 20;
  while (!reaped_ && now_s() < end)
    service(10);
  EXPECT_TRUE(reaped_) << "the program did not end";
  // What the program wrote last may reach the terminal's other side only
  // after it ended (the terminal passes it on in the background).
  for (int quiet = 0; master_ >= 0 && quiet < 5;) {
    struct pollfd p = {master_, POLLIN, 0};
    char buf[4096];
    ssize_t n = poll(&p, 1, 20) > 0 ? read(master_, buf, sizeof buf) : 0;
    if (n > 0)
      out_.append(buf, (size_t)n);
    quiet = n > 0 ? 0 : quiet + 1;
  }
}

bool traced::wait_asleep() {
  double end = now_s() + 20;
  while (!reaped_ && now_s() < end) {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat;
    std::getline(f, stat);
    size_t p = stat.rfind(')');
    if (p != std::string::npos && p + 2 < stat.size() && stat[p + 2] == 'S')
      return true;
    service(1);
  }
  return false;
}

namespace {

// The system call a sleeping process is in, with its arguments:
// /proc/PID/syscall, which a tracer may read.
std::vector<unsigned long> blocked_call(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/syscall");
  std::vector<unsigned long> call;
  std::string word;
  while (call.size() < 4 && f >> word)
    call.push_back(strtoul(word.c_str(), nullptr, 0));
  return call;
}

// What the process has read so far, in bytes (its keys among them).
unsigned long long bytes_read(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  unsigned long long n = 0;
  while (f >> name >> n)
    if (name == "rchar:")
      return n;
  return 0;
}

// Both key waits of the programs poll standard input alone: in slices of
// 100 ms for a key, for 50 ms after a lone Esc.
const unsigned long kKeyWaitMs = 100;

}  // namespace

bool traced::wait_key_wait() {
  double end = now_s() + 20;
  while (!reaped_ && now_s() < end) {
    // Until the keys typed are read, the poll seen may be the one they
    // end.
    if (bytes_read(pid_) < typed_) {
      service(1);
      continue;
    }
    std::vector<unsigned long> call = blocked_call(pid_);
    struct pollfd p = {-1, 0, 0};
    struct iovec local = {&p, sizeof p};
    struct iovec remote = {(void *)(call.size() == 4 ? call[1] : 0), sizeof p};
    if (call.size() == 4 && call[0] == SYS_poll && call[2] == 1 &&
        call[3] >= kKeyWaitMs &&
        process_vm_readv(pid_, &local, 1, &remote, 1, 0) == sizeof p &&
        p.fd == 0)
      return true;
    service(1);
  }
  return false;
}

void traced::settle() {
  static const std::string kMark = "\33_all03 settled\33\\";
  if (write(slave_, kMark.data(), kMark.size()) != (ssize_t)kMark.size())
    ADD_FAILURE() << "write to the terminal";
  double end = now_s() + 20;
  size_t at;
  while ((at = out_.find(kMark)) == std::string::npos && now_s() < end) {
    struct pollfd p = {master_, POLLIN, 0};
    char buf[4096];
    ssize_t n = poll(&p, 1, 10) > 0 ? read(master_, buf, sizeof buf) : 0;
    if (n > 0)
      out_.append(buf, (size_t)n);
  }
  if (at == std::string::npos)
    ADD_FAILURE() << "the terminal did not pass on what was written";
  else
    out_.erase(at, kMark.size());
}

void traced::keys(const std::string &k) {
  typed_ = bytes_read(pid_) + k.size();
  if (write(master_, k.data(), k.size()) != (ssize_t)k.size())
    ADD_FAILURE() << "write to the terminal";
}

void traced::end_pipe_input() {
  close(in_pipe_);
  in_pipe_ = -1;
}

void traced::hang_up() {
  close(master_);
  master_ = -1;
}

std::string traced::err() const {
  std::ifstream f(err_path_);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void traced::service(int wait_ms) {
  // Under syscall tracing the program stops at every system call: waiting
  // for output would hold it up each time.
  if (resume_ == PTRACE_SYSCALL)
    wait_ms = 0;
  if (master_ >= 0) {
    struct pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, wait_ms) > 0) {
      char buf[4096];
      ssize_t n;
      while ((n = read(master_, buf, sizeof buf)) > 0)
        out_.append(buf, (size_t)n);
    }
  } else {
    poll(nullptr, 0, wait_ms);
  }
  int st;
  while (!reaped_ && waitpid(pid_, &st, WNOHANG | __WALL) == pid_) {
    if (!WIFSTOPPED(st)) {
      reaped_ = true;
      status_ = st;
      break;
    }
    int sig = WSTOPSIG(st);
    if (sig == (SIGTRAP | 0x80)) {
      syscall_stop();
      sig = 0;
    } else if ((sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU) &&
               !(read_dispositions(pid_).caught & bit(sig))) {
      // The stop itself, by the signal's default action. (The process's
      // group has no parent in the session, so the kernel lets it go on
      // at once: as after SIGCONT.)
      stops_++;
      tcgetattr(slave_, &modes_at_stop_);
    } else if (sig == SIGTRAP && (st >> 16) == PTRACE_EVENT_EXIT) {
      exit_seen_ = true;
      at_exit_ = read_dispositions(pid_);
      tcgetattr(slave_, &modes_at_exit_);
      sig = 0;
    }
    ptrace((__ptrace_request)resume_, pid_, nullptr, (void *)(long)sig);
  }
}

// A system call begins or ends. The standard output's writes are read
// from the program's memory as they begin; once the text is complete, the
// signal is sent when that write returns, and is taken on the way back to
// the program, before its next instruction.
void traced::syscall_stop() {
  struct __ptrace_syscall_info info;
  if (ptrace(PTRACE_GET_SYSCALL_INFO, pid_, (void *)sizeof info, &info) <= 0)
    return;
  if (info.op == PTRACE_SYSCALL_INFO_EXIT && armed_) {
    kill(pid_, signal_at_);
    armed_ = false;
    signal_sent_ = true;
    resume_ = PTRACE_CONT;
    return;
  }
  if (info.op != PTRACE_SYSCALL_INFO_ENTRY || info.entry.nr != SYS_write ||
      info.entry.args[0] != 1)
    return;
  std::string buf(info.entry.args[2], '\0');
  struct iovec local = {&buf[0], buf.size()};
  struct iovec remote = {(void *)info.entry.args[1], buf.size()};
  ssize_t n = process_vm_readv(pid_, &local, 1, &remote, 1, 0);
  written_.append(buf, 0, n > 0 ? (size_t)n : 0);
  armed_ = written_.find(signal_after_) != std::string::npos;
}

bool left_as_found(const traced &t, bool terminal_alive) {
  if (!t.exit_seen() || !(t.at_exit() == t.found()))
    return false;
  if (!terminal_alive)
    return true;
  termios after;
  return same_modes(t.modes_at_exit(), t.found_modes()) &&
         tcgetattr(t.terminal(), &after) == 0 &&
         same_modes(after, t.found_modes());
}

}  // namespace terminal
