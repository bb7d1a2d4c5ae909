#include "tests/scenarios/scenario_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "sim/catalogue.h"
#include "tests/util/chip_files.h"
#include "tests/util/session.h"
#include "tests/util/terminal_session.h"

namespace scenario {

namespace {

const int kTimeoutS = 30;
const uid_t kNobody = 65534;
const char kPrompt[] = "Enter command: ";

std::string upper(std::string s) {
  for (char &c : s)
    c = (char)toupper((unsigned char)c);
  return s;
}

std::string host_program(const std::string &program, bool fake_ports = false) {
  if (fake_ports)
    return program == "avrprog" ? AVRPROG_FAKESYS_BIN : MCSPROG_FAKESYS_BIN;
  return program == "avrprog" ? AVRPROG_BIN : MCSPROG_BIN;
}

// "@chip" and "@top" in a value of the row's environment.
std::string placed(std::string v, const std::string &chip,
                   const std::string &top) {
  for (const auto &p : {std::make_pair(std::string("@chip"), chip),
                        std::make_pair(std::string("@top"), top)})
    for (size_t at; (at = v.find(p.first)) != std::string::npos;)
      v.replace(at, p.first.size(), p.second);
  return v;
}

// The run of a second program, or of the same again, on the same chip
// file: its status and standard error.
session::result run_again(const std::vector<std::string> &command,
                          const std::map<std::string, std::string> &vars,
                          const std::string &dir, const std::string &keys) {
  session::options o;
  o.args.assign(command.begin() + 1, command.end());
  o.env = vars;
  o.env["ALL03_TRACE"] = "/dev/null";
  o.dir = dir;
  o.keys = keys;
  o.timeout_s = 30;
  return session::run(command[0], o);
}

double now_s() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// The trace's pipe: the program writes it as /dev/fd/N, and a thread reads
// it into the socket's state as it comes, so that no trace is ever kept.
class trace_pipe {
 public:
  trace_pipe() {
    // Open to every user: a program that runs as nobody opens it too.
    if (pipe2(fd_, O_CLOEXEC) == 0) {
      fcntl(fd_[1], F_SETFD, 0);
      fchmod(fd_[1], 0666);
    }
  }
  ~trace_pipe() {
    close_write();
    if (reader_.joinable())
      reader_.join();
    if (fd_[0] >= 0)
      close(fd_[0]);
  }
  std::string path() const { return "/dev/fd/" + std::to_string(fd_[1]); }
  // Once the program has its copy of the write end.
  void start() {
    close_write();
    reader_ = std::thread([this] {
      char buf[65536];
      ssize_t n;
      while ((n = read(fd_[0], buf, sizeof buf)) > 0)
        socket_.feed(buf, (size_t)n);
    });
  }
  socket_state finish(int vcc_zero) {
    close_write();
    if (reader_.joinable())
      reader_.join();
    return socket_.result(vcc_zero);
  }

 private:
  void close_write() {
    if (fd_[1] >= 0)
      close(fd_[1]);
    fd_[1] = -1;
  }
  int fd_[2] = {-1, -1};
  std::thread reader_;
  socket_reader socket_;
};

std::vector<char *> c_strings(std::vector<std::string> &v) {
  std::vector<char *> p;
  for (auto &s : v)
    p.push_back(&s[0]);
  p.push_back(nullptr);
  return p;
}

void set_wait_status(int st, outcome *o) {
  if (WIFEXITED(st))
    o->status = WEXITSTATUS(st);
  else if (WIFSIGNALED(st))
    o->signal = WTERMSIG(st);
}

// What is done while the program waits for its first key.
void meanwhile(const row &r, const std::vector<std::string> &command,
               const std::map<std::string, std::string> &vars,
               const std::string &dir, const std::string &chip, outcome *o) {
  if (r.meanwhile == SECOND_PROGRAM) {
    session::result second = run_again(command, vars, dir, "q");
    o->second_status = second.timed_out ? -2 : second.status;
    o->second_err = second.err;
  } else if (r.meanwhile == CHIP_REPLACED) {
    std::string copy = chip + ".new";
    session::write_file(copy, session::read_file(chip));
    rename(copy.c_str(), chip.c_str());
  } else if (r.meanwhile == CHIP_CUT) {
    truncate(chip.c_str(), 0);
  } else if (r.meanwhile == CHIP_OVERWRITTEN) {
    std::string bytes = session::read_file(chip);
    size_t first = bytes.find('\n') + 1;
    bytes[first] = (char)~bytes[first];
    int fd = open(chip.c_str(), O_WRONLY);
    if (fd >= 0) {
      ssize_t put = pwrite(fd, bytes.data(), bytes.size(), 0);
      (void)put;  // what the program finds is what the row checks
      close(fd);
    }
  }
}

// The program with keys on a pipe (or in a file), its output on two more;
// the limits of the way it runs are set in the child. With something to
// do meanwhile, the keys wait for the first menu.
void run_piped(const row &r, std::vector<std::string> command,
               std::vector<std::string> env,
               const std::map<std::string, std::string> &vars,
               const std::string &dir, const std::string &chip,
               trace_pipe *trace, outcome *o) {
  std::string keys_file = dir + "/../keys";
  if (r.how == KEYS_FILE)
    session::write_file(keys_file, r.keys);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    return;
  std::vector<char *> argv = c_strings(command), envp = c_strings(env);
  struct sigaction ignore = {}, old_pipe;
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old_pipe);
  pid_t pid = fork();
  if (pid < 0) {
    sigaction(SIGPIPE, &old_pipe, nullptr);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      close(fd);
    return;
  }
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0)
      _exit(126);
    signal(SIGPIPE, SIG_DFL);
    if (r.how == FULL_DISK) {
      struct rlimit lim = {(rlim_t)r.file_limit, (rlim_t)r.file_limit};
      setrlimit(RLIMIT_FSIZE, &lim);
      signal(SIGXFSZ, SIG_IGN);
    }
    if ((r.how == READ_ONLY || r.how == AS_NOBODY) && geteuid() == 0 &&
        (setgroups(0, nullptr) || setgid(kNobody) || setuid(kNobody)))
      _exit(126);
    dup2(in[0], 0);
    if (r.how == KEYS_FILE) {
      int keys = open(keys_file.c_str(), O_RDONLY);
      dup2(keys, 0);
      close(keys);
    }
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (r.how == CLOSED_STDOUT)
      close(1);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  trace->start();
  close(in[0]);
  close(out[1]);
  close(err[1]);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  size_t sent = 0;
  if (r.keys.empty() || r.how == KEYS_FILE) {
    close(in[1]);
    in[1] = -1;
  }
  bool waiting = r.meanwhile != NOTHING;
  double end = now_s() + kTimeoutS;
  int open_outputs = 2;
  while (open_outputs > 0) {
    if (now_s() > end) {
      o->timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    // The first key wait: the menu, or a card not found.
    if (waiting && (o->out.find(kPrompt) != std::string::npos ||
                    o->out.find("Press <ENTER>") != std::string::npos)) {
      meanwhile(r, command, vars, dir, chip, o);
      waiting = false;
    }
    struct pollfd p[3] = {
        {out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    poll(p, in[1] >= 0 && !waiting ? 3 : 2, 100);
    for (int i = 0; i < 2; i++) {
      if (!(p[i].revents & (POLLIN | POLLHUP)) || p[i].fd < 0)
        continue;
      char buf[65536];
      ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? o->out : o->err).append(buf, (size_t)n);
      } else {
        close(i == 0 ? out[0] : err[0]);
        (i == 0 ? out[0] : err[0]) = -1;
        open_outputs--;
      }
    }
    if (in[1] >= 0 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in[1], r.keys.data() + sent, r.keys.size() - sent);
      if (n > 0)
        sent += (size_t)n;
      if (n < 0 || sent == r.keys.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  for (int fd : {in[1], out[0], err[0]})
    if (fd >= 0)
      close(fd);
  int st = 0;
  waitpid(pid, &st, 0);
  sigaction(SIGPIPE, &old_pipe, nullptr);
  if (!o->timed_out)
    set_wait_status(st, o);
}

// On a pseudo-terminal and under ptrace: the keys are typed at the menu,
// the signal sent when the write has begun.
void run_on_terminal(const row &r, const std::vector<std::string> &env,
                     const std::string &dir, trace_pipe *trace, outcome *o) {
  terminal::setup s;
  s.program = host_program(r.program);
  s.args = r.args;
  if (r.target != HOST) {
    s.program = DOSMACHINE_BIN;
    s.args.insert(s.args.begin(), program_file(r));
  }
  s.env = env;
  s.dir = dir;
  s.signal_after = r.signal_after;
  s.signal_at = r.signal;
  terminal::traced t(s);
  trace->start();
  if (t.wait_for(kPrompt))
    t.keys(r.keys);
  t.finish();
  o->timed_out = t.status() == -2;
  if (!o->timed_out)
    set_wait_status(t.status(), o);
  o->out = t.out();
  o->err = t.err();
  o->left_as_found = terminal::left_as_found(t);
  o->signal_sent = t.signal_sent();
  o->stops = t.stops();
  o->stopped_as_found =
      terminal::same_modes(t.modes_at_stop(), t.found_modes());
}

void collect(const std::string &dir, outcome *o) {
  DIR *d = opendir(dir.c_str());
  if (!d)
    return;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name, path = dir + "/" + name;
    struct stat st;
    if (name == "." || name == ".." || lstat(path.c_str(), &st) != 0)
      continue;
    if (S_ISDIR(st.st_mode)) {
      o->folder[name + "/"] = "";
      continue;
    }
    if (S_ISFIFO(st.st_mode)) {
      o->folder[name + "|"] = "";
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      char to[4096];
      ssize_t n = readlink(path.c_str(), to, sizeof to);
      o->folder[name] = symlink_to(std::string(to, n > 0 ? (size_t)n : 0));
      continue;
    }
    o->folder[name] = session::read_file(path);
    o->modes[name] = st.st_mode & 07777;
  }
  closedir(d);
}

// The chip in the socket, as ALL03_CHIP names it.
std::string socket_chip(const row &r) {
  auto chip = r.env.find("ALL03_CHIP");
  return chip != r.env.end() ? chip->second
                             : sim::default_chip(r.program.c_str());
}

// A blank chip of the scenario's kind in a chip file, made by the host
// program (its usage text touches no port), then given its flash.
void make_chip_file(const row &r, const std::string &path) {
  session::options o;
  o.args = {"-h"};
  o.env = {{"ALL03_CHIP_FILE", path}, {"ALL03_CHIP", socket_chip(r)}};
  session::run(host_program(r.program), o);
  std::string memories;
  if (!chip_files::read(path, socket_chip(r), &memories))
    return;
  memories.replace(0, r.chip_flash.size(), r.chip_flash);
  chip_files::write(path, socket_chip(r), memories);
}

// The chip's memories that its file holds; empty when it holds them no
// more.
std::string chip_memories(const row &r, const std::string &path) {
  std::string memories;
  chip_files::read(path, socket_chip(r), &memories);
  return memories;
}

}  // namespace

std::string symlink_to(const std::string &target) {
  return "(a symbolic link to " + target + ")";
}

std::string program_file(const row &r) {
  if (r.target == HOST)
    return host_program(r.program, r.fake_ports);
  std::string p = std::string(r.target == DOS32 ? DOS32_DIR : DOS16_DIR) + "/" +
                  upper(r.program) + ".EXE";
  return access(p.c_str(), R_OK) == 0 ? p : "";
}

int vcc_zero_code(build b) { return b == DOS16 ? 0x0E : 0x0F; }

int programming_pin(const std::string &program) {
  return program == "avrprog" ? avrprog_programming_pin()
                              : mcsprog_programming_pin();
}

outcome run(const row &r) {
  outcome o;
  struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  std::string top = session::temp_dir(), dir = top + "/work",
              chip = top + "/chip";
  mkdir(dir.c_str(), 0755);
  for (const auto &f : r.files)
    session::write_file(dir + "/" + f.first, f.second);
  for (const auto &m : r.modes)
    chmod((dir + "/" + m.first).c_str(), m.second);
  for (const auto &l : r.links)
    link((dir + "/" + l.second).c_str(), (dir + "/" + l.first).c_str());
  for (const auto &l : r.symlinks)
    symlink(l.second.c_str(), (dir + "/" + l.first).c_str());
  for (const std::string &f : r.folders)
    mkdir((dir + "/" + f).c_str(), 0755);
  for (const std::string &f : r.fifos)
    mkfifo((dir + "/" + f).c_str(), 0666);
  bool with_chip = r.chip != NO_CHIP;
  if (with_chip) {
    make_chip_file(r, chip);
    o.chip_before = chip_memories(r, chip);
    o.chip_flash = chip_files::flash_bytes(socket_chip(r));
  }
  if (r.how == READ_ONLY || r.how == AS_NOBODY) {
    chmod(top.c_str(), 0755);
    chmod(chip.c_str(), 0666);
    chmod(dir.c_str(), r.how == READ_ONLY ? 0555 : 0777);
  }
  if (r.chip_mode)
    chmod(chip.c_str(), r.chip_mode);

  trace_pipe trace;
  std::map<std::string, std::string> vars = {{"ALL03_CLOCK", "virtual"},
                                             {"ALL03_TRACE", trace.path()}};
  if (with_chip)
    vars["ALL03_CHIP_FILE"] = chip;
  if (r.fake_ports)
    vars["ALL03_FAKE_LOCK_DIR"] = top;
  for (const auto &kv : r.env)
    vars[kv.first] = placed(kv.second, chip, top);
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=/tmp", "TZ=UTC"};
  for (const auto &kv : vars)
    env.push_back(kv.first + "=" + kv.second);

  if (r.how == MID_WRITE) {
    run_on_terminal(r, env, dir, &trace, &o);
  } else {
    std::vector<std::string> command = {program_file(r)};
    // User nobody may not reach the build's folder (a checkout under
    // /root): it runs a copy beside the working folder.
    if ((r.how == READ_ONLY || r.how == AS_NOBODY) && geteuid() == 0 &&
        r.target == HOST) {
      command[0] = top + "/" + r.program;
      session::write_file(command[0], session::read_file(program_file(r)));
      chmod(command[0].c_str(), 0755);
    }
    if (r.target != HOST)
      command.insert(command.begin(), DOSMACHINE_BIN);
    command.insert(command.end(), r.args.begin(), r.args.end());
    run_piped(r, command, env, vars, dir, chip, &trace, &o);
  }
  if (r.restart) {
    std::vector<std::string> again = {program_file(r), "-s"};
    if (r.target != HOST)
      again.insert(again.begin(), DOSMACHINE_BIN);
    o.restart_status = run_again(again, vars, dir, "q").status;
  }
  o.socket = trace.finish(vcc_zero_code(r.target));
  o.out = session::from_dos_text(o.out);
  chmod(dir.c_str(), 0755);
  collect(dir, &o);
  if (with_chip)
    o.chip_after = chip_memories(r, chip);
  session::remove_tree(top);
  return o;
}

}  // namespace scenario
