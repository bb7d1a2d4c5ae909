// An output of the machine on a FIFO whose reader reads no more holds the
// program in a write; a signal that ends the program still ends it
// cleanly, in the host build and on the emulated DOS machine alike: the
// output stops there and says so, the socket is left idle (the port trace,
// a file of its own, shows it), and the signal ends the process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/scenarios/rows_kit.h"
#include "tests/scenarios/scenario_run.h"
#include "tests/scenarios/socket_state.h"
#include "tests/util/session.h"

namespace scenario {

namespace {

struct held_case {
  const char *name;
  build target;
};

void PrintTo(const held_case &c, std::ostream *os) { *os << c.name; }

// The program started in dir with its keys on a pipe and its standard
// error in a file; the pid, or -1.
pid_t start(const std::vector<std::string> &command, const std::string &dir,
            const std::string &keys) {
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0)
    return -1;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0)
      _exit(126);
    dup2(in[0], 0);
    int null = open("/dev/null", O_WRONLY);
    int err = open("../err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 1);
    dup2(err, 2);
    clearenv();
    setenv("PATH", "/usr/bin:/bin", 1);
    setenv("ALL03_CLOCK", "virtual", 1);
    setenv("ALL03_VCD", "wave.fifo", 1);
    setenv("ALL03_TRACE", "../trace", 1);
    std::vector<char *> argv;
    for (const std::string &a : command)
      argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  if (write(in[1], keys.data(), keys.size()) != (ssize_t)keys.size())
    ADD_FAILURE() << "the keys did not go in";
  // Kept open: the program must not see its input end.
  return pid;
}

bool held_in_pipe_write(pid_t pid) {
  std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
  for (int i = 0; i < 4000; i++) {
    if (session::read_file(wchan).find("pipe_write") != std::string::npos)
      return true;
    usleep(2000);
  }
  return false;
}

// The wait status, or -1 when the process has not ended in 20 s (it is
// then killed).
int wait_ended(pid_t pid) {
  for (int i = 0; i < 10000; i++) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid)
      return st;
    usleep(2000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

class HeldOutput : public ::testing::TestWithParam<held_case> {};

TEST_P(HeldOutput, ASignalEndsTheProgramCleanly) {
  row r = make_row("mcsprog", "", "", "");
  r.target = GetParam().target;
  std::string program = program_file(r);
  if (program.empty()) {
    if (getenv("ALL03_DOS_REQUIRED"))
      FAIL() << "the DOS build is missing";
    GTEST_SKIP() << "the DOS build is missing";
  }
  std::vector<std::string> command = {program};
  if (r.target != HOST)
    command.insert(command.begin(), DOSMACHINE_BIN);
  std::string top = session::temp_dir(), dir = top + "/work";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  session::write_file(dir + "/" + flash_file("mcsprog"), image());
  ASSERT_EQ(mkfifo((dir + "/wave.fifo").c_str(), 0666), 0);
  // Open before the program starts (it takes no FIFO without a reader),
  // and never read.
  int reader = open((dir + "/wave.fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  pid_t pid = start(command, dir, std::string(kLoad) + kProgram);
  ASSERT_GT(pid, 0);
  bool held = held_in_pipe_write(pid);
  if (held)
    kill(pid, SIGTERM);
  int st = wait_ended(pid);
  close(reader);
  ASSERT_TRUE(held) << "the program never filled the FIFO";
  ASSERT_NE(st, -1) << "the program stayed in its write";
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM) << st;
  EXPECT_NE(session::read_file(top + "/err")
                .find("mcsprog: ALL03_VCD=wave.fifo: cannot be written "
                      "(Interrupted system call); the file ends short\n"),
            std::string::npos)
      << session::read_file(top + "/err");
  socket_state s =
      read_socket(session::read_file(top + "/trace"), vcc_zero_code(r.target));
  EXPECT_EQ(s.broken_line, "");
  EXPECT_EQ(s.live, "");
  EXPECT_TRUE(s.ends_in_idle_writes);
  session::remove_tree(top);
}

INSTANTIATE_TEST_SUITE_P(Builds, HeldOutput,
                         ::testing::Values(held_case{"host", HOST},
                                           held_case{"dos16", DOS16},
                                           held_case{"dos32", DOS32}),
                         [](const ::testing::TestParamInfo<held_case> &i) {
                           return std::string(i.param.name);
                         });

}  // namespace

}  // namespace scenario
