#include "tests/util/session.h"

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace session {

std::string temp_prefix() { return "/tmp/all03-test-"; }

std::string temp_dir() {
  std::string tmpl = temp_prefix() + "XXXXXX";
  char *d = mkdtemp(&tmpl[0]);
  return d ? d : "/tmp";
}

std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string &path, const std::string &data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << data;
}

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

namespace {
int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
  return remove(path);
}
}  // namespace

void remove_tree(const std::string &dir) {
  nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string from_dos_text(const std::string &text) {
  std::string s;
  for (size_t i = 0; i < text.size(); i++)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
      s += text[i];
  return s;
}

std::map<std::string, std::string> virtual_env() {
  return {{"ALL03_CARD", "virtual"}, {"ALL03_CLOCK", "virtual"}};
}

result run(const std::string &program, const options &opt) {
  result r;
  std::string dir = opt.dir.empty() ? temp_dir() : opt.dir;
  std::string in = dir + "/.keys", out = dir + "/.out", err = dir + "/.err";
  write_file(in, opt.keys);

  std::vector<std::string> env_strings = {"PATH=/usr/bin:/bin", "HOME=" + dir,
                                          "TZ=UTC"};
  for (const auto &kv : opt.env)
    env_strings.push_back(kv.first + "=" + kv.second);
  std::vector<char *> envp, argv;
  for (auto &s : env_strings)
    envp.push_back(&s[0]);
  envp.push_back(nullptr);
  std::vector<std::string> args = {program};
  args.insert(args.end(), opt.args.begin(), opt.args.end());
  for (auto &s : args)
    argv.push_back(&s[0]);
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    int fi = open(opt.null_input ? "/dev/null" : in.c_str(), O_RDONLY);
    int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fi, 0);
    dup2(fo, 1);
    dup2(fe, 2);
    if (chdir(dir.c_str()) != 0)
      _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int wstatus = 0;
  struct timespec start, now, pause = {0, 1000000};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    pid_t w = waitpid(pid, &wstatus, WNOHANG);
    if (w == pid)
      break;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec > opt.timeout_s) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      r.timed_out = true;
      break;
    }
    nanosleep(&pause, nullptr);
  }
  if (WIFEXITED(wstatus))
    r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus))
    r.signal = WTERMSIG(wstatus);
  r.out = read_file(out);
  r.err = read_file(err);
  unlink(in.c_str());
  unlink(out.c_str());
  unlink(err.c_str());
  return r;
}

folder_result run_in_folder(const std::string &program,
                            const folder_options &fo) {
  folder_result out;
  out.dir = fo.dir.empty() ? temp_dir() : fo.dir;
  options o;
  o.args = fo.args;
  o.keys = fo.keys;
  o.null_input = fo.null_input;
  o.dir = out.dir;
  o.env = virtual_env();
  for (const auto &e : fo.env)
    o.env[e.first] = e.second;
  if (!fo.trace.empty())
    o.env["ALL03_TRACE"] = out.path(fo.trace);
  if (!fo.chip_file.empty())
    o.env["ALL03_CHIP_FILE"] = out.path(fo.chip_file);
  for (const auto &f : fo.files)
    write_file(out.path(f.first), f.second);
  out.r = run(program, o);
  if (!fo.trace.empty())
    out.trace = out.file(fo.trace);
  return out;
}

std::vector<std::string> screens(const std::string &out) {
  std::vector<std::string> s;
  size_t pos = 0;
  for (;;) {
    size_t next = out.find("\33[2J", pos);
    s.push_back(out.substr(pos, next == std::string::npos ? next : next - pos));
    if (next == std::string::npos)
      break;
    pos = next + 4;
  }
  return s;
}

}  // namespace session
