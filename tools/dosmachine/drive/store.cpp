// The drive's files on the host: the one place where the machine changes
// the host's folder for the DOS program (with host_content.cpp, which
// makes, copies and links what each file holds). A DOS program changes
// its files a call at a time (a save makes a file, writes it, renames the
// old one aside, the new one into its place, deletes the old one), and a
// machine that ended between two of those calls would leave the folder
// half changed. So what the program changes stays the machine's own until
// the change is over:
// - a file it makes, or writes into, is an unnamed host file (O_TMPFILE,
//   a copy of the host's file made at the first write, with its mode,
//   owner and extended attributes), that DOS sees under its name;
// - a name it deletes or renames away still holds the host's file, which
//   DOS no longer sees;
// - when the change is over (drive_settle: the program's next call that is
//   no DOS call on the drive, a port access, its end), the folder takes it
//   all, each name in one link or rename, and the old files go.
// A kill -9 or a crash of the machine then leaves every name as the
// program had it at the end of a change, and nothing of its own behind;
// but for a kill between the two host calls that put a new file over an
// old one (a link of it under a name of the machine's, then a rename onto
// the old one): that link, in the drive's root, is removed by the next
// machine that runs there (drive_recover), which leaves the old file, as
// the program never said that the change was done.
// Where the host cannot keep a change aside (no O_TMPFILE, no room for the
// copy, a file with other names, an owner or attribute the copy would not
// keep) the change goes to the host's file at once, as a DOS PC's own
// drive takes it.
//
// The names: DOS finds a name whatever its case, and a host folder may
// hold several entries that fold to one DOS name (FLASH90.BIN,
// flash90.bin). The first one the program meets is bound to the DOS name
// for the whole run (the least in byte order, so that the choice is the
// same each run); the others are never seen, and a file the program puts
// under the name takes the bound entry's spelling, so that a save replaces
// the file DOS showed and no other.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <vector>

#include "sim/message_lines.h"
#include "tools/dosmachine/drive/drive.h"

namespace dosm {

namespace {

const mode_t NEW_FILE_MODE = 0644;

// A DOS name the program met: the host entry it is bound to, and while a
// change is under way, what it holds for DOS when that is not the host's.
struct name_record {
  std::string host;
  bool changed = false;
  content_ptr file;  // changed: null for nothing; else the host's, once met
};

std::map<std::string, name_record> g_names;  // by name_key
volatile sig_atomic_t g_unsettled;

}  // namespace

// An open DOS file: its own descriptor (its own position) on the content.
struct drive_file {
  int fd;
  int access;
  content_ptr file;
};

namespace {

std::vector<drive_file *> g_open;

// What DOS sees under a record: null for nothing.
content_ptr view(name_record &r) {
  if (r.changed)
    return r.file;
  struct stat st;
  if (stat(r.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return nullptr;
  if (!r.file || !holds(r.host, *r.file))
    r.file = host_content(r.host);
  return r.file;
}

name_record *record_of(const dos_name &n) {
  auto it = g_names.find(n.key);
  return it == g_names.end() ? nullptr : &it->second;
}

name_record &record_for(const dos_name &n) {
  name_record &r = g_names[n.key];
  if (r.host.empty())
    r.host = n.host;
  return r;
}

void begin_change(void) { g_unsettled = 1; }

// Every open file of c on its new descriptor, where it stood.
void reopen_all(const content &c) {
  for (drive_file *f : g_open) {
    if (f->file.get() != &c)
      continue;
    off_t at = lseek(f->fd, 0, SEEK_CUR);
    int fd = open(proc_path(c.fd).c_str(), f->access | O_CLOEXEC);
    if (fd < 0)
      continue;
    close(f->fd);
    f->fd = fd;
    lseek(fd, at, SEEK_SET);
  }
}

// The name that holds c now shows a change.
void mark_changed(const content &c) {
  for (auto &n : g_names)
    if (n.second.file.get() == &c)
      n.second.changed = true;
}

// Before the first change of c in this change of the program's: a copy of
// its own, which every open file of it then uses; or, where none can be
// made, the host's file itself.
void keep_aside(drive_file *f) {
  content &c = *f->file;
  begin_change();
  if (c.fd >= 0 || c.in_place)
    return;
  int copy = copy_of(c, folder_of(c.at), true);
  if (copy < 0) {
    c.in_place = true;
    return;
  }
  c.fd = copy;
  note_inode(c);
  reopen_all(c);
  mark_changed(c);
}

drive_file *open_on(const content_ptr &c, int access) {
  int fd = open(c->fd >= 0 ? proc_path(c->fd).c_str() : c->at.c_str(),
                access | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  drive_file *f = new drive_file{fd, access, c};
  g_open.push_back(f);
  return f;
}

}  // namespace

std::string name_key(const std::string &dir, const std::string &name) {
  return dir + "/" + name;
}

name_kind drive_lookup(const std::string &dir, const std::string &name,
                       std::string *host) {
  std::string key = name_key(dir, name);
  auto it = g_names.find(key);
  if (it != g_names.end()) {
    *host = it->second.host;
    if (it->second.changed)
      return it->second.file ? NAME_FILE : NAME_NONE;
    struct stat st;
    if (stat(host->c_str(), &st) != 0)
      return NAME_NONE;
    return S_ISREG(st.st_mode) ? NAME_FILE : NAME_DIRECTORY;
  }
  std::string entry = host_entry(dir, name);
  *host = dir + "/" + (entry.empty() ? name : entry);
  struct stat st;
  if (entry.empty() || stat(host->c_str(), &st) != 0)
    return NAME_NONE;
  if (!S_ISREG(st.st_mode))
    return NAME_DIRECTORY;
  g_names[key].host = *host;
  return NAME_FILE;
}

drive_file *drive_open(const dos_name &n, int access) {
  name_record *r = record_of(n);
  content_ptr c = r ? view(*r) : nullptr;
  return c ? open_on(c, access) : nullptr;
}

drive_file *drive_create(const dos_name &n) {
  name_record &r = record_for(n);
  content_ptr old = view(r);
  std::string dir = folder_of(r.host);
  int fd = old ? copy_of(*old, dir, false) : unnamed_file(dir, NEW_FILE_MODE);
  begin_change();
  if (fd < 0) {
    // Made or cut on the host at once, once what was kept aside is there.
    drive_settle();
    begin_change();
    int made = open(r.host.c_str(),
                    O_RDWR | O_CLOEXEC | (old ? O_TRUNC : O_CREAT | O_EXCL),
                    NEW_FILE_MODE);
    if (made < 0)
      return nullptr;
    close(made);
    r.changed = false;
    r.file = host_content(r.host);
    r.file->in_place = true;
    return open_on(r.file, O_RDWR);
  }
  content_ptr c = std::make_shared<content>();
  c->fd = fd;
  note_inode(*c);
  r.file = c;
  r.changed = true;
  return open_on(c, O_RDWR);
}

void drive_close(drive_file *f) {
  for (size_t i = 0; i < g_open.size(); i++)
    if (g_open[i] == f)
      g_open.erase(g_open.begin() + (long)i);
  close(f->fd);
  delete f;
}

ssize_t drive_read(drive_file *f, void *to, size_t n) {
  return read(f->fd, to, n);
}

ssize_t drive_write(drive_file *f, const void *from, size_t n) {
  keep_aside(f);
  return write(f->fd, from, n);
}

bool drive_cut(drive_file *f, uint64_t size) {
  keep_aside(f);
  return ftruncate(f->fd, (off_t)size) == 0;
}

off_t drive_seek(drive_file *f, off_t at, int whence) {
  return lseek(f->fd, at, whence);
}

bool drive_file_stat(drive_file *f, struct stat *st) {
  return fstat(f->fd, st) == 0;
}

bool drive_file_chmod(drive_file *f, mode_t mode) {
  begin_change();
  return fchmod(f->fd, mode) == 0;
}

bool drive_stat(const dos_name &n, struct stat *st) {
  name_record *r = record_of(n);
  if (!r)
    return stat(n.host.c_str(), st) == 0;
  content_ptr c = view(*r);
  if (!c) {
    errno = ENOENT;
    return false;
  }
  return c->fd >= 0 ? fstat(c->fd, st) == 0 : stat(c->at.c_str(), st) == 0;
}

bool drive_chmod(const dos_name &n, mode_t mode) {
  name_record *r = record_of(n);
  content_ptr c = r ? view(*r) : nullptr;
  begin_change();
  if (!c)
    return chmod(n.host.c_str(), mode) == 0;  // a directory
  return c->fd >= 0 ? fchmod(c->fd, mode) == 0
                    : chmod(c->at.c_str(), mode) == 0;
}

bool drive_remove(const dos_name &n) {
  name_record *r = record_of(n);
  if (!r || !view(*r)) {
    errno = ENOENT;
    return false;
  }
  begin_change();
  r->file = nullptr;
  r->changed = true;
  return true;
}

bool drive_rename(const dos_name &from, const dos_name &to) {
  begin_change();
  if (from.kind == NAME_DIRECTORY) {
    // What lies under it is settled first: its paths change with it.
    drive_settle();
    begin_change();
    if (rename(from.host.c_str(), to.host.c_str()) != 0)
      return false;
    std::string under = from.host + "/";
    for (auto it = g_names.begin(); it != g_names.end();)
      it = it->second.host.compare(0, under.size(), under) == 0
               ? g_names.erase(it)
               : std::next(it);
    return true;
  }
  name_record *r = record_of(from);
  content_ptr c = r ? view(*r) : nullptr;
  if (!c) {
    errno = ENOENT;
    return false;
  }
  r->file = nullptr;
  r->changed = true;
  name_record &t = record_for(to);
  t.file = c;
  t.changed = true;
  return true;
}

bool drive_unsettled(void) { return g_unsettled != 0; }

void drive_settle(void) {
  if (!g_unsettled)
    return;
  // Each name that holds another file than the host's takes it: at once
  // where the name is free, else by a link beside it renamed onto it.
  std::vector<std::pair<std::string, std::string>> renames;
  for (auto &n : g_names) {
    name_record &r = n.second;
    if (!r.changed || !r.file || holds(r.host, *r.file))
      continue;
    struct stat st;
    if (lstat(r.host.c_str(), &st) != 0 && link_content(*r.file, r.host))
      continue;
    // In the root, where the next machine looks for what a kill left;
    // beside the name where that is another file system.
    std::string temp = temp_in(".");
    bool linked = link_content(*r.file, temp);
    if (!linked && errno == EXDEV)
      linked = link_content(*r.file, temp = temp_in(folder_of(r.host)));
    if (linked)
      renames.push_back({temp, r.host});
    else
      sim::print_message(stderr,
                         "dosmachine: %s: the program's new file cannot be "
                         "put there (%s)",
                         r.host.c_str(), strerror(errno));
  }
  for (auto &step : renames)
    if (rename(step.first.c_str(), step.second.c_str()) != 0)
      unlink(step.first.c_str());
  // What the program deleted or renamed away goes.
  for (auto &n : g_names) {
    name_record &r = n.second;
    struct stat st;
    if (r.changed && !r.file && lstat(r.host.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode))
      unlink(r.host.c_str());
  }
  for (auto &n : g_names) {
    name_record &r = n.second;
    if (r.changed && r.file && r.file->fd >= 0) {
      close(r.file->fd);
      r.file->fd = -1;
    }
    if (r.file)
      r.file->at = r.host;
    r.changed = false;
  }
  for (drive_file *f : g_open)
    f->file->in_place = false;
  for (auto &n : g_names)
    if (n.second.file)
      n.second.file->in_place = false;
  g_unsettled = 0;
}

}  // namespace dosm
