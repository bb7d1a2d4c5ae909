// avrprog on a pseudo-terminal: while it runs, the terminal is raw and the
// break keys are off; every way out (Q, the usage text, end of input, every
// signal that ends a process, a fault) leaves the terminal modes and the
// signal dispositions as they were found, and, in the middle of a flash
// write, the socket idle, the trace complete and the chip's memories kept. The
// program runs under ptrace so that its dispositions can be read at the moment
// it leaves, after everything it does on the way.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/util/session.h"

namespace {

const int kWatched[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

uint64_t bit(int sig) { return 1ull << (sig - 1); }

struct dispositions {
  uint64_t ignored = 0, caught = 0;
  bool operator==(const dispositions &o) const {
    return ignored == o.ignored && caught == o.caught;
  }
};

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

double now_s() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// The signals that end a process by default, but the break keys; then the
// faults.
const int kEndSignals[] = {SIGTERM, SIGHUP,  SIGPIPE, SIGXFSZ,   SIGXCPU,
                           SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct setup {
  std::vector<std::string> args;
  std::vector<std::string> env;  // more of it
  std::string dir;               // working folder, or the test's
  bool tty_in = true;            // standard input the terminal (else a pipe)
  bool controlling = true;       // the terminal is the session's
  std::vector<int> ignored;      // dispositions found: these ignored
};

// One traced run of avrprog with its standard output on a pseudo-terminal.
class traced {
 public:
  explicit traced(const setup &s) {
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
                                    "ALL03_CARD=virtual",
                                    "ALL03_CLOCK=virtual"};
    env.insert(env.end(), s.env.begin(), s.env.end());
    std::vector<std::string> args = {AVRPROG_BIN};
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
           (void *)(long)(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
    ptrace(PTRACE_CONT, pid_, nullptr, nullptr);
  }

  ~traced() {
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

  // Runs until the output holds text (true) or the program ended (false).
  bool wait_for(const std::string &text) {
    double end = now_s() + 20;
    while (out_.find(text) == std::string::npos) {
      if (reaped_ || now_s() > end)
        return false;
      service(10);
    }
    return true;
  }

  void finish() {
    double end = now_s() + 20;
    while (!reaped_ && now_s() < end)
      service(10);
    EXPECT_TRUE(reaped_) << "the program did not end";
  }

  // Runs until the program sleeps (blocked in its key read, the only place
  // the menu waits), so that a signal sent now finds it there.
  bool wait_asleep() {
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

  void keys(const std::string &k) {
    if (write(master_, k.data(), k.size()) != (ssize_t)k.size())
      ADD_FAILURE() << "write to the terminal";
  }
  void end_pipe_input() {
    close(in_pipe_);
    in_pipe_ = -1;
  }
  void hang_up() {
    close(master_);
    master_ = -1;
  }

  pid_t pid() const { return pid_; }
  int terminal() const { return slave_; }
  const termios &found_modes() const { return found_modes_; }
  const dispositions &found() const { return found_; }
  const dispositions &at_exit() const { return at_exit_; }
  bool exit_seen() const { return exit_seen_; }
  const termios &modes_at_exit() const { return modes_at_exit_; }
  int status() const { return reaped_ ? status_ : -2; }
  std::string err() const { return session::read_file(err_path_); }

 private:
  void service(int wait_ms) {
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
      if (sig == SIGTRAP && (st >> 16) == PTRACE_EVENT_EXIT) {
        exit_seen_ = true;
        at_exit_ = read_dispositions(pid_);
        tcgetattr(slave_, &modes_at_exit_);
        sig = 0;
      }
      ptrace(PTRACE_CONT, pid_, nullptr, (void *)(long)sig);
    }
  }

  pid_t pid_ = -1;
  int master_ = -1, slave_ = -1, in_pipe_ = -1;
  std::string out_, err_path_;
  termios found_modes_ = {}, modes_at_exit_ = {};
  dispositions found_, at_exit_;
  bool exit_seen_ = false, reaped_ = false;
  int status_ = 0;
};

// While the program waits for a key: raw terminal, break keys ignored, the
// two quit signals caught (unless found ignored, as under nohup).
void expect_running_state(const traced &t, const setup &s) {
  termios raw;
  ASSERT_EQ(tcgetattr(t.terminal(), &raw), 0);
  if (s.tty_in) {
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  } else {
    EXPECT_TRUE(same_modes(raw, t.found_modes()));
  }
  dispositions d = read_dispositions(t.pid());
  EXPECT_EQ(d.ignored & (bit(SIGINT) | bit(SIGQUIT)),
            bit(SIGINT) | bit(SIGQUIT));
  for (int sig : {SIGTERM, SIGHUP}) {
    bool found_ignored = t.found().ignored & bit(sig);
    EXPECT_EQ((d.caught & bit(sig)) != 0, !found_ignored) << sig;
  }
}

void expect_left_as_found(const traced &t, bool terminal_alive = true) {
  ASSERT_TRUE(t.exit_seen());
  EXPECT_EQ(t.at_exit(), t.found());
  if (terminal_alive) {
    EXPECT_TRUE(same_modes(t.modes_at_exit(), t.found_modes()));
    termios after;
    ASSERT_EQ(tcgetattr(t.terminal(), &after), 0);
    EXPECT_TRUE(same_modes(after, t.found_modes()));
  }
}

const char kPrompt[] = "Enter command: ";

struct found_case {
  const char *name;
  std::vector<int> ignored;
};

void PrintTo(const found_case &c, std::ostream *os) { *os << c.name; }

class WaysOut : public ::testing::TestWithParam<found_case> {
 protected:
  setup base(std::vector<std::string> args = {"-s"}) {
    setup s;
    s.args = std::move(args);
    s.ignored = GetParam().ignored;
    return s;
  }
  bool ignored(int sig) const {
    for (int s : GetParam().ignored)
      if (s == sig)
        return true;
    return false;
  }
};

TEST_P(WaysOut, Quit) {
  setup s = base();
  traced t(s);
  ASSERT_TRUE(t.wait_for(kPrompt));
  expect_running_state(t, s);
  t.keys("q");
  t.finish();
  EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 0);
  expect_left_as_found(t);
}

TEST_P(WaysOut, UsageText) {
  traced t(base({"-h"}));
  t.finish();
  EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 1);
  expect_left_as_found(t);
}

// After a calibration on the virtual clock, waiting at the Enter prompt of
// a card that does not answer at the base address.
TEST_P(WaysOut, QuitAfterCalibrationAndAMissingCard) {
  setup s = base({"-b300"});
  traced t(s);
  ASSERT_TRUE(t.wait_for("Press <ENTER>"));
  expect_running_state(t, s);
  t.keys("\r");
  ASSERT_TRUE(t.wait_for(kPrompt));
  t.keys("Q");
  t.finish();
  EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 0);
  expect_left_as_found(t);
}

TEST_P(WaysOut, EndOfRedirectedInput) {
  setup s = base();
  s.tty_in = false;
  traced t(s);
  ASSERT_TRUE(t.wait_for(kPrompt));
  expect_running_state(t, s);
  t.end_pipe_input();
  t.finish();
  EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 3);
  expect_left_as_found(t);
}

// The terminal goes away (not the session's, so no SIGHUP comes with it):
// input ends, and with it the terminal's modes; the dispositions are put
// back all the same.
TEST_P(WaysOut, TerminalHungUp) {
  setup s = base();
  s.controlling = false;
  traced t(s);
  ASSERT_TRUE(t.wait_for(kPrompt));
  expect_running_state(t, s);
  t.hang_up();
  t.finish();
  EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 3);
  expect_left_as_found(t, false);
}

TEST_P(WaysOut, QuitSignals) {
  std::vector<int> signals(std::begin(kEndSignals), std::end(kEndSignals));
  signals.insert(signals.end(), std::begin(kFaultSignals),
                 std::end(kFaultSignals));
  for (int sig : signals) {
    setup s = base();
    traced t(s);
    ASSERT_TRUE(t.wait_for(kPrompt));
    expect_running_state(t, s);
    ASSERT_TRUE(t.wait_asleep());
    kill(t.pid(), sig);
    if (ignored(sig)) {
      // Found ignored (nohup): the signal does not end the program.
      t.keys("x");
      ASSERT_TRUE(t.wait_for("Press <ENTER>"));
      t.keys("\rq");
    }
    t.finish();
    if (ignored(sig)) {
      EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 0);
    } else {
      EXPECT_TRUE(WIFSIGNALED(t.status()) && WTERMSIG(t.status()) == sig)
          << sig << " " << t.status();
    }
    expect_left_as_found(t);
    EXPECT_EQ(t.err(), "") << sig;
  }
}

TEST_P(WaysOut, BreakKeysDoNotEndIt) {
  setup s = base();
  traced t(s);
  ASSERT_TRUE(t.wait_for(kPrompt));
  t.keys("\3\34");  // Ctrl-C and Ctrl-\ arrive as keys
  ASSERT_TRUE(t.wait_for("Press <ENTER>"));
  kill(t.pid(), SIGINT);
  kill(t.pid(), SIGQUIT);
  t.keys("\r");
  ASSERT_TRUE(t.wait_for(std::string("Press <ENTER>\r\n") + "\33[2J"));
  t.keys("q");
  t.finish();
  EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 0);
  expect_left_as_found(t);
}

// A signal in the middle of a flash write: the program ends by it with the
// socket idle (the trace ends in the idle state's last writes), every line
// of the trace whole, the chip's memories kept in its file and the terminal
// as it was.
TEST(SignalDuringAFlashWrite, LeavesTheSocketIdleAndEverythingKept) {
  std::vector<int> signals(std::begin(kEndSignals), std::end(kEndSignals));
  signals.insert(signals.end(), std::begin(kFaultSignals),
                 std::end(kFaultSignals));
  for (int sig : signals) {
    std::string dir = session::temp_dir();
    std::string image(8192, '\0');
    for (int i = 0; i < 8192; i++)
      image[i] = (char)(i * 13 + 1);
    session::write_file(dir + "/flash90.bin", image);
    setup s;
    s.dir = dir;
    s.env = {"ALL03_TRACE=" + dir + "/trace",
             "ALL03_CHIP_FILE=" + dir + "/chip"};
    traced t(s);
    ASSERT_TRUE(t.wait_for(kPrompt)) << sig;
    t.keys("2\r");
    ASSERT_TRUE(t.wait_for("Readed 8192 bytes")) << sig;
    t.keys("\rp\r");
    ASSERT_TRUE(t.wait_for("Address: 0010")) << sig;
    kill(t.pid(), sig);
    t.finish();
    EXPECT_TRUE(WIFSIGNALED(t.status()) && WTERMSIG(t.status()) == sig)
        << sig << " " << t.status();
    expect_left_as_found(t);
    std::string trace = session::read_file(dir + "/trace");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n') << sig;
    // init_h's last writes: the LED register, then the Vcc level for 0 V.
    const std::string idle =
        "out 02e0 f7\nout 02e2 00\nout 02e0 e7\n"
        "out 02e2 0f\n";
    EXPECT_EQ(trace.substr(trace.size() - idle.size()), idle) << sig;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
      unsigned port, value;
      char dir_word[4];
      ASSERT_EQ(sscanf(line.c_str(), "%3s %x %x", dir_word, &port, &value), 3)
          << sig << ": " << line;
    }
    std::ifstream chip(dir + "/chip", std::ios::binary);
    std::string header;
    std::getline(chip, header);
    EXPECT_EQ(header, "all03 virtual chip at90s8515 8706") << sig;
    EXPECT_EQ(t.err().find("DAMAGE"), std::string::npos) << t.err();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, WaysOut,
    ::testing::Values(found_case{"AllDefault", {}},
                      found_case{"Nohup", {SIGHUP}},
                      found_case{"Background", {SIGINT, SIGQUIT}},
                      found_case{"AllIgnored",
                                 {SIGINT, SIGQUIT, SIGTERM, SIGHUP}}),
    [](const ::testing::TestParamInfo<found_case> &i) {
      return std::string(i.param.name);
    });

}  // namespace
