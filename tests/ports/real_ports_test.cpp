// ALL03_CARD=ports with the port system calls replaced by logging ones:
// which ports are asked for, what happens without permission, that no
// privilege is left once the program reaches the card, and that a second
// program is kept off the card's ports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/util/session.h"

namespace {

const unsigned kNobody = 65534;

struct run_result {
  session::result r;
  std::string log;
  std::string dir;
};

run_result run_ports(std::vector<std::string> args, const std::string &keys,
                     std::map<std::string, std::string> env = {}) {
  run_result out;
  out.dir = session::temp_dir();
  session::options o;
  o.args = std::move(args);
  o.keys = keys;
  o.dir = out.dir;
  o.env = {{"ALL03_CARD", "ports"},
           {"ALL03_CLOCK", "virtual"},
           {"ALL03_FAKE_SYSCALLS_LOG", out.dir + "/syscalls"}};
  for (const auto &kv : env)
    o.env[kv.first] = kv.second;
  out.r = session::run(AVRPROG_FAKESYS_BIN, o);
  out.log = session::read_file(out.dir + "/syscalls");
  return out;
}

std::set<int> asked_ports(const std::string &log) {
  std::set<int> ports;
  std::istringstream in(log);
  std::string word;
  for (std::string line; std::getline(in, line);) {
    unsigned port, num;
    int on;
    if (sscanf(line.c_str(), "ioperm %x %u %d", &port, &num, &on) == 3) {
      EXPECT_EQ(num, 1u);
      EXPECT_EQ(on, 1);
      EXPECT_EQ(ports.count((int)port), 0u) << "asked twice: " << line;
      ports.insert((int)port);
    }
  }
  return ports;
}

std::set<int> list_ports(std::initializer_list<int> extra_bases = {}) {
  std::set<int> s;
  for (int b = 0x200; b <= 0x2F0; b += 0x10)
    s.insert({b, b + 2});
  for (int b : extra_bases)
    s.insert({b, b + 2});
  return s;
}

TEST(RealPorts, AsksForExactlyTheSelectablePorts) {
  struct {
    std::vector<std::string> args;
    std::set<int> ports;
  } cases[] = {
      {{"-s"}, list_ports()},
      {{"-s", "-b300"}, list_ports({0x300})},
      {{"-s", "-b300", "-B378"}, list_ports({0x300})},  // the leftmost wins
      {{"-s", "-b2e0"}, list_ports()},
      {{"-s", "-bzz"}, list_ports()},
      {{"-s", "-b12345"}, list_ports({0x2345})},
      {{"-b300", "-h"}, list_ports()},  // never looked at
  };
  for (const auto &c : cases) {
    run_result run = run_ports(c.args, "q\rq");
    EXPECT_EQ(asked_ports(run.log), c.ports) << c.args.back();
    EXPECT_NE(run.log.find("first out"), std::string::npos);
  }
}

TEST(RealPorts, WithoutPermissionOneLineAndNoPortTouched) {
  for (auto env : std::vector<std::map<std::string, std::string>>{
           {{"ALL03_FAKE_IOPERM", "deny"}},
           {{"ALL03_FAKE_IOPERM", "deny:300"}}}) {
    run_result run = run_ports({"-s", "-b300"}, "q", env);
    EXPECT_NE(run.r.status, 0);
    EXPECT_NE(run.r.status, 1);
    EXPECT_EQ(run.r.out, "");
    EXPECT_EQ(std::count(run.r.err.begin(), run.r.err.end(), '\n'), 1)
        << run.r.err;
    EXPECT_NE(run.r.err.find("root"), std::string::npos);
    EXPECT_NE(run.r.err.find("setcap cap_sys_rawio+ep"), std::string::npos);
    EXPECT_EQ(run.log.find("first"), std::string::npos) << run.log;
  }
}

// Started as a set-user-id root program is: real ids nobody, effective
// root. Only the port requests may run with root's rights.
TEST(RealPorts, PrivilegesAreGoneBeforeTheCardIsTouched) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to start a privileged run";
  std::string dir = session::temp_dir();
  chmod(dir.c_str(), 0777);
  std::string secret_dir = dir + "/root-only";
  mkdir(secret_dir.c_str(), 0700);
  session::write_file(secret_dir + "/image.bin", std::string(100, 'x'));
  std::string keys_file = dir + "/keys", out_file = dir + "/out";
  // Enter for "Programmer not found" (nothing answers), then load the
  // image named on the command line.
  session::write_file(keys_file, "\r2\r\rq");
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(keys_file.c_str(), O_RDONLY);
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (chdir(dir.c_str()) != 0 || setresgid(kNobody, 0, 0) != 0 ||
        setresuid(kNobody, 0, 0) != 0)
      _exit(126);
    std::string log = "ALL03_FAKE_SYSCALLS_LOG=" + dir + "/syscalls";
    std::string trace = "ALL03_TRACE=" + dir + "/trace";
    std::string image = secret_dir + "/image.bin";
    const char *argv[] = {AVRPROG_FAKESYS_BIN, "-s", image.c_str(), nullptr};
    const char *envp[] = {"ALL03_CARD=ports", "ALL03_CLOCK=virtual",
                          log.c_str(), trace.c_str(), nullptr};
    execve(argv[0], (char **)argv, (char **)envp);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::string log = session::read_file(dir + "/syscalls");
  std::string out = session::read_file(out_file);
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  // The ports were asked for with root's effective id...
  EXPECT_NE(log.find("ioperm 0200 1 1 uid=65534,0,0"), std::string::npos)
      << log;
  // ...and nothing of it is left by the first port access.
  EXPECT_NE(log.find("first out 02e0 uid=65534,65534,65534 "
                     "gid=65534,65534,65534"),
            std::string::npos)
      << log;
  // Files are the user's: the trace belongs to nobody, and the image in a
  // directory only root may read cannot be loaded.
  struct stat st;
  ASSERT_EQ(stat((dir + "/trace").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_NE(out.find("Error opening file (" + secret_dir + "/image.bin)!"),
            std::string::npos)
      << out;
}

// One program per card: while a program has the card's ports, a second
// one (either program) is refused at start, with a line and status 2,
// before it asks for any port or touches one; once the first has ended,
// by Q or by SIGKILL, the kernel has let its locks go.
TEST(RealPorts, ASecondProgramIsRefusedWhileTheFirstHasThePorts) {
  std::string locks = session::temp_dir();
  std::map<std::string, std::string> env = {{"ALL03_FAKE_LOCK_DIR", locks}};
  for (const char *end : {"quit", "SIGKILL"}) {
    SCOPED_TRACE(end);
    std::string dir = session::temp_dir();
    std::string fifo = dir + "/keys", log = dir + "/first";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    pid_t first = fork();
    if (first == 0) {
      int in = open(fifo.c_str(), O_RDONLY);
      int null = open("/dev/null", O_WRONLY);
      dup2(in, 0);
      dup2(null, 1);
      dup2(null, 2);
      std::string log_var = "ALL03_FAKE_SYSCALLS_LOG=" + log;
      std::string lock_var = "ALL03_FAKE_LOCK_DIR=" + locks;
      const char *argv[] = {AVRPROG_FAKESYS_BIN, "-s", nullptr};
      const char *envp[] = {"ALL03_CARD=ports", "ALL03_CLOCK=virtual",
                            log_var.c_str(), lock_var.c_str(), nullptr};
      execve(argv[0], (char **)argv, (char **)envp);
      _exit(127);
    }
    int keys = open(fifo.c_str(), O_WRONLY);
    // The first has its ports once it has touched one.
    for (int i = 0;
         i < 500 && session::read_file(log).find("first") == std::string::npos;
         i++)
      usleep(10000);
    ASSERT_NE(session::read_file(log).find("first"), std::string::npos);
    for (const char *second : {AVRPROG_FAKESYS_BIN, MCSPROG_FAKESYS_BIN}) {
      session::options o;
      o.args = {"-s"};
      o.keys = "q";
      o.env = {{"ALL03_CARD", "ports"},
               {"ALL03_FAKE_LOCK_DIR", locks},
               {"ALL03_FAKE_SYSCALLS_LOG", dir + "/second"}};
      session::result r = session::run(second, o);
      EXPECT_EQ(r.status, 2) << second;
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find("ALL03_CARD=ports: I/O port 0200 is in use by "
                           "another program"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(session::read_file(dir + "/second"), "") << second;
    }
    if (std::string(end) == "quit") {
      EXPECT_EQ(write(keys, "\rq", 2), 2);
    } else {
      kill(first, SIGKILL);
    }
    close(keys);
    int status;
    waitpid(first, &status, 0);
    // Free again.
    run_result again = run_ports({"-s"}, "\rq", env);
    EXPECT_EQ(again.r.status, 0) << again.r.err;
  }
}

}  // namespace
