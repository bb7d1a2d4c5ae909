// One run of a DOS program on the emulated machine for the loop: a fresh
// folder holding the operation's files, the keys from a file (as DOS reads
// a file given as standard input), standard output and error and the
// machine's call log kept outside the folder; the folder's picture before
// the machine starts and after it ends, dot files too.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "tests/fault_loop/dos_loop.h"

namespace dos_loop {

namespace {

// A run that hangs ends on the machine's CPU-time limit, as a failure.
const rlim_t CPU_SECONDS = 60;

std::string exe(const operation &op) {
  std::string dir = op.build == "dos16" ? DOS16_DIR : DOS32_DIR;
  return dir + "/" + (op.program == "avrprog" ? "AVRPROG.EXE" : "MCSPROG.EXE");
}

// The services of the call log's lines: "7 40 ok 1000".
std::vector<std::string> services(const std::string &log) {
  std::vector<std::string> s;
  for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos;
       at = end + 1) {
    size_t space = log.find(' ', at);
    if (space < end)
      s.push_back(log.substr(space + 1, 2));
  }
  return s;
}

}  // namespace

bool programs_built(void) {
  for (const operation &op : operations())
    if (access(exe(op).c_str(), R_OK) != 0)
      return false;
  return access(DOSMACHINE_BIN, X_OK) == 0;
}

run_result run_machine(const operation &op,
                       const std::map<std::string, std::string> &env) {
  std::string top = fault_loop::scratch("dos-fault-loop"), dir = top + "/drive";
  mkdir(dir.c_str(), 0755);
  for (const auto &f : op.files) {
    fault_loop::write_file(dir + "/" + f.first, f.second.bytes);
    chmod((dir + "/" + f.first).c_str(), f.second.mode);
  }
  fault_loop::write_file(top + "/keys", op.keys);
  std::map<std::string, std::string> vars = op.env;
  for (const auto &v : env)
    vars[v.first] = v.second;
  vars["DOSMACHINE_CALL_LOG"] = top + "/calls";
  vars["PATH"] = "/usr/bin:/bin";
  std::vector<std::string> envs;
  for (const auto &v : vars)
    envs.push_back(v.first + "=" + v.second);
  std::vector<std::string> args = {DOSMACHINE_BIN, exe(op), "-s"};
  std::vector<char *> argv, envp;
  for (std::string &a : args)
    argv.push_back(&a[0]);
  argv.push_back(nullptr);
  for (std::string &e : envs)
    envp.push_back(&e[0]);
  envp.push_back(nullptr);

  // Nothing but system calls between fork and exec: the loop runs in
  // threads.
  std::string keys = top + "/keys", out_file = top + "/out",
              err_file = top + "/err";
  run_result r;
  r.before = fault_loop::picture(dir);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(keys.c_str(), O_RDONLY);
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0)
      _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    struct rlimit cpu = {CPU_SECONDS, CPU_SECONDS + 5};
    setrlimit(RLIMIT_CPU, &cpu);
    for (int sig = 1; sig < NSIG; sig++)
      signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int st = 0;
  while (pid > 0 && waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(st))
    r.status = WEXITSTATUS(st);
  else if (WIFSIGNALED(st))
    r.signal = WTERMSIG(st);
  r.out = fault_loop::read_file(top + "/out");
  r.err = fault_loop::read_file(top + "/err");
  r.calls = services(fault_loop::read_file(top + "/calls"));
  r.after = fault_loop::picture(dir);
  fault_loop::remove_tree(top);
  return r;
}

}  // namespace dos_loop
