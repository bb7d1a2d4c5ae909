/*
 * Takes pictures of folders as maps from relative path to entry, compares them, and runs a
 * caller's faulted runs to a tally. A loop takes picture() of its folder before and after a run,
 * and its judge builds a verdict from old_or_new() and judge_others(). loop() plans the pairs of
 * step and fault, calls back for each one and sums the verdicts; expect_whole() prints the sum
 * through line() and turns it into test failures. whole_loop() reads the environment anew at each
 * call, so FAULT_LOOP must stay the same throughout a test.
 */
#include "tests/fault_loop/harness.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace fault_loop {
namespace {

const size_t FAILURES_KEPT = 12;
// A sample takes at step k the faults i with (k + i) % n == 0, n being
// SAMPLE_EVERY or the steps where they are fewer: every step has a few
// faults, and each fault comes at a step.
const long SAMPLE_EVERY = 8;

// The list comes as names end to end, each closed by a NUL, so every step skips one name and its
// NUL. With no attributes, or when the list cannot be read (n is -1), the map stays empty.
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

// Each entry of dir but . and .., with what lstat says of it.
void each_entry(
    const std::string &dir,
    const std::function<void(const std::string &name, const std::string &path,
                             const struct stat &st)> &visit) {
  // A folder that cannot be opened counts as empty, so remove_tree() may be called on one that
  // does not exist yet.
  DIR *d = opendir(dir.c_str());
  if (!d)
    return;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..")
      continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0)
      visit(name, path, st);
  }
  closedir(d);
}

// Recurses with the prefix grown by "name/", so a file below sub is kept as "sub/name". The kinds
// come from lstat, so a link to a folder is recorded as a link and not entered.
void add(const std::string &dir, const std::string &prefix, folder *f) {
  each_entry(dir, [&](const std::string &name, const std::string &path,
                      const struct stat &st) {
    entry x;
    x.mode = st.st_mode & 07777;
    x.uid = st.st_uid;
    x.gid = st.st_gid;
    x.attributes = attributes_of(path);
    if (S_ISREG(st.st_mode)) {
      x.kind = 'f';
      x.bytes = read_file(path);
    } else if (S_ISLNK(st.st_mode)) {
      char to[4096];
      ssize_t n = readlink(path.c_str(), to, sizeof to);
      x.kind = 'l';
      // readlink writes no closing NUL; the length has to come from n, and a failed call gives an
      // empty target.
      x.bytes = std::string(to, n > 0 ? (size_t)n : 0);
    } else if (S_ISDIR(st.st_mode)) {
      x.kind = 'd';
      add(path, prefix + name + "/", f);
    } else {
      x.kind = S_ISFIFO(st.st_mode) ? 'p' : 'o';
    }
    (*f)[prefix + name] = x;
  });
}

}  // namespace

folder picture(const std::string &dir) {
  folder f;
  add(dir, "", &f);
  return f;
}

// The pointer is into f's own map, so it holds only as long as that folder lives.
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

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string &path, const std::string &bytes) {
  // The unnamed stream closes at the end of the statement, so the bytes are written out before the
  // caller goes on to fork or take a picture.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

fault ending(int sig) {
  return {END, sig, std::string("then SIG") + sigabbrev_np(sig)};
}

// Absence is a state like any other: for a save onto a new name, old is null and a missing file
// passes as old. If the untouched run made 8192 bytes, a file of 4096 is neither and gives the
// message.
std::string old_or_new(const std::string &name, const folder &before,
                       const folder &fresh, const folder &after) {
  const entry *old = find(before, name), *now = find(after, name),
              *made = find(fresh, name);
  bool is_old = old ? now && *now == *old : !now;
  bool is_new = made ? now && *now == *made : !now;
  if (is_old || is_new)
    return "";
  return name + " is " + describe(now) + ", neither " + describe(old) +
         " nor " + describe(made);
}

void judge_others(const std::vector<std::string> &named, const folder &before,
                  const folder &after, verdict *v) {
  auto is_named = [&](const std::string &n) {
    // rfind from position 0 matches only a prefix: a named "a" covers "a" and "a/b", but not "ab".
    for (const std::string &m : named)
      if (n == m || n.rfind(m + "/", 0) == 0)
        return true;
    return false;
  };
  // This pass finds entries altered or gone (a missing one "became nothing"); the pass over after
  // finds those that are new.
  for (const auto &e : before)
    if (!is_named(e.first)) {
      const entry *now = find(after, e.first);
      if (!now || *now != e.second)
        v->changed += (v->changed.empty() ? "" : "; ") + e.first + " became " +
                      describe(now);
    }
  std::string left;
  for (const auto &e : after)
    if (!is_named(e.first) && !find(before, e.first))
      left += (left.empty() ? "" : ", ") + e.first;
  if (!left.empty())
    v->left +=
        std::string(v->left.empty() ? "" : "; ") + "left behind: " + left;
}

bool whole_loop(void) {
  const char *v = getenv("FAULT_LOOP");
  return v && strcmp(v, "whole") == 0;
}

tally loop(long steps, const std::vector<fault> &kinds,
           const std::function<verdict(long k, const fault &f)> &run,
           int jobs) {
  tally t;
  t.steps = steps;
  t.faults = (long)kinds.size();
  bool all = whole_loop();
  // With 3 steps n is 3, so each fault still comes once; the inner max keeps n at 1 for no steps,
  // as a zero would divide below. With 20 steps n is 8: step 1 takes fault 7, step 2 fault 6.
  long every = std::min(SAMPLE_EVERY, std::max(steps, 1L));
  struct planned {
    long k;
    size_t fault;
  };
  std::vector<planned> plan;
  for (long k = 1; k <= steps; k++)
    for (size_t i = 0; i < kinds.size(); i++)
      if (all || (k + (long)i) % every == 0)
        plan.push_back({k, i});

  // Each run's verdict in its place, so that the tally and its failures
  // come in the plan's order however the runs went.
  std::vector<verdict> verdicts(plan.size());
  // Each index is handed out once, so the workers write to separate elements of verdicts and need
  // no lock.
  std::atomic<size_t> next(0);
  auto worker = [&] {
    for (size_t n; (n = next++) < plan.size();)
      verdicts[n] = run(plan[n].k, kinds[plan[n].fault]);
  };
  if (jobs <= 1) {
    worker();  // on this thread: a run may fork and go on in the child
  } else {
    std::vector<std::thread> threads;
    for (int i = 0; i < jobs; i++)
      threads.emplace_back(worker);
    // The tally below reads verdicts, so every worker must have finished.
    for (std::thread &th : threads)
      th.join();
  }

  for (size_t n = 0; n < plan.size(); n++) {
    const verdict &v = verdicts[n];
    t.runs++;
    // Whole speaks of changed files only: a run that left a file behind or said something untrue
    // still adds one here.
    t.whole += v.changed.empty();
    t.changed += !v.changed.empty();
    t.left += !v.left.empty();
    t.untrue += !v.untrue.empty();
    std::string what;
    for (const std::string *part : {&v.changed, &v.left, &v.untrue})
      if (!part->empty())
        what += (what.empty() ? "" : "; ") + *part;
    // Past the limit only the words are dropped; the counts go on.
    if (!what.empty() && t.failures.size() < FAILURES_KEPT)
      t.failures.push_back("call " + std::to_string(plan[n].k) + " " +
                           kinds[plan[n].fault].name + ": " + what + " [" +
                           v.context + "]");
  }
  return t;
}

int jobs(void) {
  if (!whole_loop())
    return 1;
  if (const char *v = getenv("FAULT_LOOP_JOBS"))
    return atoi(v) > 0 ? atoi(v) : 1;
  unsigned n = std::thread::hardware_concurrency() / 2;
  return n ? (int)n : 1;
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

void expect_whole(const std::string &build, const std::string &operation,
                  const tally &t) {
  std::string l = line(build, operation, t);
  printf("%s%s\n", whole_loop() ? "" : "sample of the ", l.c_str());
  fflush(stdout);
  for (const std::string &f : t.failures)
    ADD_FAILURE() << f;
  // A loop that stopped at its run without a fault returns no runs, and then the comparison below
  // would hold as 0 == 0.
  EXPECT_GT(t.runs, 0) << l;
  EXPECT_TRUE(t.whole == t.runs && !t.changed && !t.left && !t.untrue) << l;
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
  each_entry(dir, [](const std::string &, const std::string &path,
                     const struct stat &st) {
    if (S_ISDIR(st.st_mode)) {
      // Without these rights a folder the operation closed off could not be listed or emptied, and
      // its rmdir would fail.
      chmod(path.c_str(), 0700);
      remove_tree(path);
    } else {
      unlink(path.c_str());
    }
  });
  rmdir(dir.c_str());
}

}  // namespace fault_loop
