#include "tests/fuzz/sandbox.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/file_syscalls.h"

namespace fuzz {

namespace {

std::string g_dir;

void remove_files() {
  DIR *d = opendir(g_dir.c_str());
  if (!d)
    return;
  while (dirent *e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
      unlink((g_dir + "/" + e->d_name).c_str());
  closedir(d);
}

void remove_sandbox() {
  remove_files();
  rmdir(g_dir.c_str());
}

const std::string &dir() {
  if (g_dir.empty()) {
    const char *tmp = getenv("TMPDIR");
    std::string pattern =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/all03-fuzz-XXXXXX";
    if (!mkdtemp(&pattern[0]))
      abort();
    g_dir = pattern;
    atexit(remove_sandbox);
  }
  return g_dir;
}

bool leaves_sandbox(const char *name) {
  return !*name || strchr(name, '/') || strcmp(name, ".") == 0 ||
         strcmp(name, "..") == 0;
}

std::string in_sandbox(const char *name) { return dir() + "/" + name; }

// A name that would leave the sandbox names nothing.
bool refused(const char *name) {
  if (!leaves_sandbox(name))
    return false;
  errno = ENOENT;
  return true;
}

FILE *sandbox_fopen(const char *name, const char *mode) {
  return refused(name) ? nullptr : fopen(in_sandbox(name).c_str(), mode);
}

// The folder itself, for a new file without a name (O_TMPFILE).
int sandbox_open(const char *name, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE && strcmp(name, ".") == 0)
    return open(dir().c_str(), flags, mode);
  return refused(name) ? -1 : open(in_sandbox(name).c_str(), flags, mode);
}

// An unnamed file is linked by its descriptor's own name.
bool own_descriptor(const char *name) {
  return strncmp(name, "/proc/self/fd/", 14) == 0 && !strchr(name + 14, '/');
}

int sandbox_link(const char *from, const char *to, int flags) {
  if (refused(to) || (!own_descriptor(from) && refused(from)))
    return -1;
  std::string source = own_descriptor(from) ? from : in_sandbox(from);
  return linkat(AT_FDCWD, source.c_str(), AT_FDCWD, in_sandbox(to).c_str(),
                flags);
}

int sandbox_rename2(const char *from, const char *to, unsigned flags) {
  return refused(from) || refused(to)
             ? -1
             : renameat2(AT_FDCWD, in_sandbox(from).c_str(), AT_FDCWD,
                         in_sandbox(to).c_str(), flags);
}

int sandbox_unlink(const char *name) {
  return refused(name) ? -1 : unlink(in_sandbox(name).c_str());
}

int sandbox_rename(const char *from, const char *to) {
  return refused(from) || refused(to)
             ? -1
             : rename(in_sandbox(from).c_str(), in_sandbox(to).c_str());
}

int sandbox_stat(const char *name, struct stat *st) {
  return refused(name) ? -1 : stat(in_sandbox(name).c_str(), st);
}

int sandbox_lstat(const char *name, struct stat *st) {
  return refused(name) ? -1 : lstat(in_sandbox(name).c_str(), st);
}

ssize_t sandbox_readlink(const char *name, char *buf, size_t size) {
  return refused(name) ? -1 : readlink(in_sandbox(name).c_str(), buf, size);
}

// The calls on a descriptor reach only what a call on a name opened.
const struct file_syscalls &sandbox_calls(void) {
  static struct file_syscalls calls;
  static bool made;
  if (!made) {
    host_set_file_syscalls(nullptr);
    calls = *host_file_syscalls();
    calls.fopen = sandbox_fopen;
    calls.open = sandbox_open;
    calls.link = sandbox_link;
    calls.unlink = sandbox_unlink;
    calls.rename = sandbox_rename;
    calls.rename2 = sandbox_rename2;
    calls.stat = sandbox_stat;
    calls.lstat = sandbox_lstat;
    calls.readlink = sandbox_readlink;
    made = true;
  }
  return calls;
}

}  // namespace

void sandbox_empty() {
  dir();
  remove_files();
  host_set_file_syscalls(&sandbox_calls());
}

std::vector<std::pair<std::string, long>> sandbox_files() {
  std::vector<std::pair<std::string, long>> out;
  DIR *d = opendir(dir().c_str());
  if (!d)
    abort();
  while (dirent *e = readdir(d)) {
    struct stat st;
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
      continue;
    if (stat((g_dir + "/" + e->d_name).c_str(), &st) == 0)
      out.emplace_back(e->d_name, (long)st.st_size);
  }
  closedir(d);
  return out;
}

void sandbox_put(const std::string &name, const std::string &bytes) {
  FILE *f = fopen((dir() + "/" + name).c_str(), "wb");
  if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
      fclose(f) != 0)
    abort();
}

std::string sandbox_get(const std::string &name) {
  std::string bytes;
  FILE *f = fopen((dir() + "/" + name).c_str(), "rb");
  if (!f)
    return bytes;
  char block[4096];
  size_t n;
  while ((n = fread(block, 1, sizeof block, f)) > 0)
    bytes.append(block, n);
  fclose(f);
  return bytes;
}

}  // namespace fuzz
