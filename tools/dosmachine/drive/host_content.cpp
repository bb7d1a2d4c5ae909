// What one DOS file holds on the host, for the drive's store (store.cpp):
// the host's file where it lies, or an unnamed file of the machine's
// (O_TMPFILE) that a change is kept in: made new, or a copy of the host's
// file with its mode, owner and extended attributes, where the host can
// make one that is the same file to it. When a change is over a new file
// is linked into the folder, where a name is taken by way of a link under
// a name of the machine's own (.dosmachine-PID-N) renamed onto it; one
// that a killed machine left is removed by the next machine that runs
// there (drive_recover).
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

#include "tools/dosmachine/drive/drive.h"

namespace dosm {

namespace {

const size_t COPY_PIECE = 65536;
const char kTempFormat[] = "/.dosmachine-%ld-%u";

unsigned g_temp_count;

// The extended attributes (ACLs among them) of from given to to.
bool copy_attributes(int from, int to) {
  ssize_t n = flistxattr(from, nullptr, 0);
  if (n < 0)
    return errno == ENOTSUP;
  std::vector<char> names((size_t)n);
  n = flistxattr(from, names.data(), names.size());
  if (n < 0)
    return false;
  for (size_t at = 0; at < (size_t)n; at += strlen(&names[at]) + 1) {
    const char *name = &names[at];
    ssize_t size = fgetxattr(from, name, nullptr, 0);
    if (size < 0)
      return false;
    std::vector<char> value((size_t)size);
    size = fgetxattr(from, name, value.data(), value.size());
    if (size < 0 || fsetxattr(to, name, value.data(), (size_t)size, 0) != 0)
      return false;
  }
  return true;
}

}  // namespace

content::~content() {
  if (fd >= 0)
    close(fd);
}

std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string folder_of(const std::string &host) {
  size_t slash = host.find_last_of('/');
  return slash == std::string::npos ? "." : host.substr(0, slash);
}

void note_inode(content &c) {
  struct stat st;
  if ((c.fd >= 0 ? fstat(c.fd, &st) : stat(c.at.c_str(), &st)) == 0) {
    c.dev = st.st_dev;
    c.ino = st.st_ino;
  }
}

content_ptr host_content(const std::string &host) {
  content_ptr c = std::make_shared<content>();
  c->at = host;
  note_inode(*c);
  return c;
}

bool holds(const std::string &host, const content &c) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0 && st.st_dev == c.dev &&
         st.st_ino == c.ino;
}

int unnamed_file(const std::string &dir, mode_t mode) {
  return open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

int copy_of(const content &c, const std::string &dir, bool whole) {
  int from = open(c.fd >= 0 ? proc_path(c.fd).c_str() : c.at.c_str(),
                  O_RDONLY | O_CLOEXEC);
  if (from < 0)
    return -1;
  struct stat st;
  int to = -1;
  if (fstat(from, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink <= 1)
    to = unnamed_file(dir, 0600);
  bool ok = to >= 0;
  if (ok && (st.st_uid != geteuid() || st.st_gid != getegid()))
    ok = fchown(to, st.st_uid, st.st_gid) == 0;
  ok = ok && fchmod(to, st.st_mode & 07777) == 0 && copy_attributes(from, to);
  std::vector<char> piece(COPY_PIECE);
  for (ssize_t got;
       ok && whole && (got = read(from, piece.data(), piece.size())) != 0;) {
    ok = got > 0 && write(to, piece.data(), (size_t)got) == got;
  }
  close(from);
  if (!ok && to >= 0) {
    close(to);
    to = -1;
  }
  return to;
}

std::string temp_in(const std::string &dir) {
  char tail[64];
  snprintf(tail, sizeof tail, kTempFormat, (long)getpid(), g_temp_count++);
  return dir + tail;
}

bool link_content(const content &c, const std::string &to) {
  if (c.fd >= 0)
    return linkat(AT_FDCWD, proc_path(c.fd).c_str(), AT_FDCWD, to.c_str(),
                  AT_SYMLINK_FOLLOW) == 0;
  return link(c.at.c_str(), to.c_str()) == 0;
}

void drive_recover(void) {
  DIR *d = opendir(".");
  if (!d)
    return;
  while (dirent *e = readdir(d)) {
    long pid;
    unsigned n;
    char check[64];
    if (sscanf(e->d_name, kTempFormat + 1, &pid, &n) != 2 || pid <= 0)
      continue;
    snprintf(check, sizeof check, kTempFormat + 1, pid, n);
    if (strcmp(check, e->d_name) == 0 && kill((pid_t)pid, 0) != 0 &&
        errno == ESRCH)
      unlink(e->d_name);
  }
  closedir(d);
}

}  // namespace dosm
