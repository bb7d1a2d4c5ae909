// The machine's files as a user meets them, each case checked by the
// folder's files byte for byte before and after: an output never replaces
// a file of another kind (an image file, on the command line or not), only
// an older output of its own; a refused start changes and makes nothing,
// also a second program on a running one's chip file; a trace on a FIFO
// whose reader quits is that output's failure, said, and the command
// under way completes.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>

#include "tests/util/pattern.h"
#include "tests/util/session.h"

namespace {

using session::exists;
using session::read_file;
using session::write_file;

// The folder's files and what they hold.
std::map<std::string, std::string> files_of(const std::string &dir) {
  std::map<std::string, std::string> out;
  FILE *p = popen(("ls -A '" + dir + "'").c_str(), "r");
  char line[512];
  while (p && fgets(line, sizeof line, p)) {
    std::string name(line);
    name.pop_back();
    out[name] = read_file(dir + "/" + name);
  }
  if (p)
    pclose(p);
  return out;
}

session::result mcsprog(const std::string &dir, std::vector<std::string> args,
                        std::map<std::string, std::string> env,
                        const std::string &keys) {
  session::options o;
  o.args = args;
  o.env = session::virtual_env();
  for (const auto &kv : env)
    o.env[kv.first] = kv.second;
  o.dir = dir;
  o.keys = keys;
  return session::run(MCSPROG_BIN, o);
}

// An output named as an image file, the one on the command line too, or
// as a file of another output's kind: refused before anything is written,
// every file as it was.
TEST(MachineFiles, AnOutputReplacesNoFileOfAnotherKind) {
  const std::string image = pattern::unerased(8192, 4);
  const struct {
    const char *var, *name, *kind;
    std::vector<std::string> args;
  } cases[] = {
      {"ALL03_TRACE", "flash89.bin", "a port trace", {}},
      {"ALL03_TRACE", "flash89.bin", "a port trace", {"flash89.bin"}},
      {"ALL03_VCD", "flash89.bin", "a waveform of the virtual card", {}},
      {"ALL03_SIM_LOG", "flash89.bin", "reports of the virtual card", {}},
      {"ALL03_TRACE", "socket.vcd", "a port trace", {}},
      {"ALL03_VCD", "trace", "a waveform of the virtual card", {}},
  };
  for (const auto &c : cases) {
    std::string dir = session::temp_dir();
    write_file(dir + "/flash89.bin", image);
    write_file(dir + "/socket.vcd", "$version all03 virtual card $end\n");
    write_file(dir + "/trace", "out 02e0 00\n");
    auto before = files_of(dir);
    session::result r = mcsprog(dir, c.args, {{c.var, c.name}}, "q");
    EXPECT_EQ(r.status, 2) << c.var << "=" << c.name;
    EXPECT_EQ(r.err, std::string("mcsprog: ") + c.var + "=" + c.name +
                         ": holds something other than " + c.kind +
                         " (its first line is none of its own); it is left "
                         "as it is\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(files_of(dir), before) << c.var << "=" << c.name;
  }
}

// An older output of the same kind, or an empty file, is replaced by the
// run's; the chip file named as an output, by a link that leads to a name
// not made yet, leaves nothing behind.
TEST(MachineFiles, AnOutputReplacesAnOlderOneOfItsKind) {
  std::string dir = session::temp_dir();
  std::map<std::string, std::string> env = {{"ALL03_TRACE", "trace"},
                                            {"ALL03_VCD", "socket.vcd"},
                                            {"ALL03_SIM_LOG", "reports.txt"}};
  write_file(dir + "/reports.txt", "");
  session::result first = mcsprog(dir, {}, env, "e\r\rq");
  ASSERT_EQ(first.status, 0) << first.err;
  auto after_first = files_of(dir);
  EXPECT_NE(after_first["trace"], "");
  EXPECT_EQ(after_first["socket.vcd"].rfind("$version all03 virtual card", 0),
            0u);
  session::result second = mcsprog(dir, {"-s"}, env, "q");
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_LT(read_file(dir + "/trace").size(), after_first["trace"].size());

  std::string other = session::temp_dir();
  ASSERT_EQ(symlink("chip", (other + "/trace").c_str()), 0);
  session::result r = mcsprog(
      other, {}, {{"ALL03_CHIP_FILE", "chip"}, {"ALL03_TRACE", "trace"}}, "q");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "mcsprog: ALL03_TRACE=trace: the same file as "
            "ALL03_CHIP_FILE=chip; neither is written\n");
  EXPECT_FALSE(exists(other + "/chip"));
  EXPECT_EQ(
      files_of(other),
      (std::map<std::string, std::string>{{"trace", ""}}));  // the link, unread
}

// A program that waits at its menu with the keys still to come.
struct running {
  pid_t pid = -1;
  int keys = -1;
};

running start_waiting(const std::string &dir,
                      const std::map<std::string, std::string> &env,
                      bool speed_test = false) {
  int in[2];
  if (pipe(in) != 0)
    return {};
  running r;
  r.pid = fork();
  if (r.pid == 0) {
    dup2(in[0], 0);
    close(in[1]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0)
      _exit(126);
    clearenv();
    setenv("PATH", "/usr/bin:/bin", 1);
    setenv("ALL03_CLOCK", "virtual", 1);
    for (const auto &kv : env)
      setenv(kv.first.c_str(), kv.second.c_str(), 1);
    if (speed_test)
      execl(MCSPROG_BIN, "mcsprog", (char *)nullptr);
    else
      execl(MCSPROG_BIN, "mcsprog", "-s", (char *)nullptr);
    _exit(127);
  }
  close(in[0]);
  r.keys = in[1];
  return r;
}

// A second program started on the chip file of one that runs is refused,
// and has changed nothing of the first's files: its trace stays as the
// first wrote it.
TEST(MachineFiles, ASecondProgramOnTheChipFileChangesNothing) {
  std::string dir = session::temp_dir();
  std::map<std::string, std::string> env = {{"ALL03_CHIP_FILE", "chip"},
                                            {"ALL03_TRACE", "trace"}};
  running first = start_waiting(dir, env);
  ASSERT_GT(first.pid, 0);
  // The first has written its menu's accesses once its trace has lines.
  for (int i = 0; i < 2000 && read_file(dir + "/trace").empty(); i++)
    usleep(5000);
  std::string trace = read_file(dir + "/trace");
  ASSERT_NE(trace, "");
  auto before = files_of(dir);
  session::result second = mcsprog(dir, {"-s"}, env, "q");
  EXPECT_EQ(second.status, 2);
  EXPECT_NE(second.err.find("ALL03_CHIP_FILE=chip: in use by another "
                            "program; it is left as it is"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(files_of(dir), before);
  ASSERT_EQ(write(first.keys, "q", 1), 1);
  close(first.keys);
  int st;
  waitpid(first.pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

// The trace on a FIFO whose reader quits in the middle of a flash write:
// no SIGPIPE ends the program; the write completes, the failure is said,
// and the status is 2.
TEST(MachineFiles, ATraceWhoseReaderQuitsIsThatOutputsFailure) {
  std::string dir = session::temp_dir(), fifo = dir + "/trace.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  write_file(dir + "/flash89.bin", pattern::unerased(8192, 6));
  // Open before the program starts (it takes no FIFO without a reader),
  // and never waiting for ever: a writer that never comes is a timeout.
  int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::thread reader([fd] {
    char buf[4096];
    for (size_t got = 0; got < 200000;) {
      struct pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0)
        break;
      ssize_t n = read(fd, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EAGAIN))
        break;
      got += n > 0 ? (size_t)n : 0;
    }
    close(fd);  // quits in the middle of the program's accesses
  });
  session::result r =
      mcsprog(dir, {"flash89.bin"}, {{"ALL03_TRACE", "trace.fifo"}},
              "2\r\rp\r\rv\r\rq");
  reader.join();
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "mcsprog: ALL03_TRACE=trace.fifo: cannot be written (Broken "
            "pipe); the file ends short\n");
  EXPECT_NE(r.out.find("Errors: 0"), std::string::npos);
}

// A trace on a FIFO whose reader reads no more holds the program in a
// write; a signal that ends it still ends it, cleanly: the trace stops
// there, said.
TEST(MachineFiles, ASignalEndsAProgramThatATraceHolds) {
  std::string dir = session::temp_dir(), fifo = dir + "/trace.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  write_file(dir + "/flash89.bin", pattern::unerased(8192, 7));
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  running r = start_waiting(dir, {{"ALL03_TRACE", "trace.fifo"}}, true);
  ASSERT_GT(r.pid, 0);
  ASSERT_EQ(write(r.keys, "2\r\rp\r", 6), 6);  // a flash write, traced
  std::string wchan = "/proc/" + std::to_string(r.pid) + "/wchan";
  bool held = false;
  for (int i = 0; i < 4000 && !held; i++) {
    held = read_file(wchan).find("pipe_write") != std::string::npos;
    if (!held)
      usleep(2000);
  }
  ASSERT_TRUE(held) << "the program never filled the FIFO";
  kill(r.pid, SIGTERM);
  int st = 0;
  waitpid(r.pid, &st, 0);
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM) << st;
  close(r.keys);
  close(reader);
}

}  // namespace
