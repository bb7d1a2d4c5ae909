#include "tests/fuzz/sandbox.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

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

}  // namespace

void sandbox_empty() {
  dir();
  remove_files();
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

FILE *sandbox_fopen(const char *name, const char *mode) {
  if (fuzz::leaves_sandbox(name)) {
    errno = ENOENT;
    return nullptr;
  }
  return fopen((fuzz::dir() + "/" + name).c_str(), mode);
}

static std::string in_sandbox(const char *name) {
  return fuzz::dir() + "/" + name;
}

int sandbox_file_kind(const char *name) {
  struct stat st;
  if (fuzz::leaves_sandbox(name) || stat(in_sandbox(name).c_str(), &st) != 0)
    return PLAT_FILE_NONE;
  return S_ISREG(st.st_mode) ? PLAT_FILE_REGULAR : PLAT_FILE_OTHER;
}

bool sandbox_replace_file(const char *new_name, const char *name) {
  return !fuzz::leaves_sandbox(new_name) && !fuzz::leaves_sandbox(name) &&
         rename(in_sandbox(new_name).c_str(), in_sandbox(name).c_str()) == 0;
}

int sandbox_remove(const char *name) {
  if (fuzz::leaves_sandbox(name)) {
    errno = ENOENT;
    return -1;
  }
  return remove(in_sandbox(name).c_str());
}
