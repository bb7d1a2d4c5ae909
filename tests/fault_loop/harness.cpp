#include "tests/fault_loop/harness.h"

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fault_loop {
namespace {

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> attributes_of(const std::string &path) {
  std::map<std::string, std::string> out;
  char names[16384];
  ssize_t n = llistxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < n; at += (ssize_t)strlen(names + at) + 1) {
    char value[65536];
    ssize_t v = lgetxattr(path.c_str(), names + at, value, sizeof value);
    out[names + at] = v < 0 ? "(unreadable)" : std::string(value, (size_t)v);
  }
  return out;
}

void add(const std::string &dir, const std::string &prefix, folder *f) {
  DIR *d = opendir(dir.c_str());
  if (!d)
    return;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..")
      continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
      continue;
    entry x;
    x.mode = st.st_mode & 07777;
    x.uid = st.st_uid;
    x.gid = st.st_gid;
    x.attributes = attributes_of(path);
    if (S_ISREG(st.st_mode)) {
      x.kind = 'f';
      x.bytes = read_all(path);
    } else if (S_ISLNK(st.st_mode)) {
      char to[4096];
      ssize_t n = readlink(path.c_str(), to, sizeof to);
      x.kind = 'l';
      x.bytes = std::string(to, n > 0 ? (size_t)n : 0);
    } else if (S_ISDIR(st.st_mode)) {
      x.kind = 'd';
      add(path, prefix + name + "/", f);
    } else {
      x.kind = S_ISFIFO(st.st_mode) ? 'p' : 'o';
    }
    (*f)[prefix + name] = x;
  }
  closedir(d);
}

}  // namespace

folder picture(const std::string &dir) {
  folder f;
  add(dir, "", &f);
  return f;
}

const entry *find(const folder &f, const std::string &name) {
  auto i = f.find(name);
  return i == f.end() ? nullptr : &i->second;
}

std::string describe(const entry *e) {
  if (!e)
    return "nothing";
  char text[200];
  snprintf(text, sizeof text,
           "%c mode %04o owner %u:%u, %zu bytes, %zu attributes", e->kind,
           e->mode, e->uid, e->gid, e->bytes.size(), e->attributes.size());
  return text;
}

std::string fault_name(const fault &f) {
  switch (f.kind) {
    case FAIL:
      return std::string("fails with ") + strerrorname_np(f.value);
    case SHORT_WRITE:
      return "writes half";
    case END:
      return std::string("then ") + sigabbrev_np(f.value);
  }
  return "?";
}

std::vector<fault> faults(const std::vector<int> &caught_signals) {
  std::vector<fault> out = {{FAIL, EIO},   {FAIL, ENOSPC},   {FAIL, EACCES},
                            {FAIL, EPERM}, {SHORT_WRITE, 0}, {END, SIGKILL}};
  for (int sig : caught_signals)
    out.push_back({END, sig});
  return out;
}

bool whole_loop(void) {
  const char *v = getenv("FAULT_LOOP");
  return v && strcmp(v, "whole") == 0;
}

tally loop(long steps, const std::vector<fault> &kinds,
           const std::function<verdict(long k, const fault &f)> &run) {
  tally t;
  t.steps = steps;
  t.faults = (long)kinds.size();
  bool all = whole_loop();
  for (long k = 1; k <= steps; k++) {
    // A quick run: the first step, one in the middle and the last, with
    // the first error, a write cut short, SIGKILL and the first signal
    // caught.
    bool sampled = k == 1 || k == (steps + 1) / 2 || k == steps;
    for (size_t i = 0; i < kinds.size(); i++) {
      const fault &f = kinds[i];
      if (!all && !(sampled && (i == 0 || f.kind == SHORT_WRITE ||
                                (f.kind == END && (i == 5 || i == 6)))))
        continue;
      verdict v = run(k, f);
      t.runs++;
      t.whole += v.changed.empty();
      t.changed += !v.changed.empty();
      t.left += !v.left.empty();
      t.untrue += !v.untrue.empty();
      std::string what = v.changed + (v.changed.empty() ? "" : "; ") + v.left +
                         (v.left.empty() ? "" : "; ") + v.untrue;
      if (!what.empty() && t.failures.size() < 12)
        t.failures.push_back("call " + std::to_string(k) + " " + fault_name(f) +
                             ": " + what + " [" + v.context + "]");
    }
  }
  return t;
}

std::string line(const std::string &build, const std::string &operation,
                 const tally &t) {
  char text[400];
  snprintf(text, sizeof text,
           "fault loop: %s %s: %ld steps x %ld faults = %ld runs; %ld whole, "
           "%ld changed, %ld left behind, %ld untrue",
           build.c_str(), operation.c_str(), t.steps, t.faults, t.runs, t.whole,
           t.changed, t.left, t.untrue);
  return text;
}

std::string scratch(const std::string &what) {
  const char *tmp = getenv("TMPDIR");
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/all03-" + what + "-XXXXXX";
  if (!mkdtemp(&pattern[0]))
    abort();
  return pattern;
}

void remove_tree(const std::string &dir) {
  DIR *d = opendir(dir.c_str());
  if (d) {
    while (dirent *e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..")
        continue;
      std::string path = dir + "/" + name;
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        chmod(path.c_str(), 0700);
        remove_tree(path);
      } else {
        unlink(path.c_str());
      }
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

}  // namespace fault_loop
