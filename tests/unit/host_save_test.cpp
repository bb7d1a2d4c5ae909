// The host build's save, each step of it made to fail on purpose through
// its table of system calls: which files are there afterwards, what they
// hold byte for byte, and what the save says. And the file's rights and
// names that a save keeps: permission bits, owner and group, hard links,
// symbolic links.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pc/file_syscalls.h"
#include "support/buffer_files.h"
#include "tests/fake/fake_platform.h"
#include "tests/util/pattern.h"
#include "tests/util/session.h"

namespace {

using session::exists;
using session::read_file;
using session::write_file;

// The call made to fail: its kind, the how-manyth of its kind, the error.
enum call {
  NONE,
  OPEN_OLD,  // the old file opened for writing
  OPEN_NEW,  // a new file made (the new copy, or a name that was free)
  WRITE,
  FSYNC,
  CLOSE,
  RENAME,
  UNLINK,
  FALLOCATE,
  FTRUNCATE,
  FCHMOD
};

struct fault {
  call what = NONE;
  int nth = 1;
  int error = EIO;
};

std::vector<fault> g_faults;
int g_counts[FCHMOD + 1];
size_t g_chunk;  // the most bytes one write takes; 0: all

// True when this call is one to fail; errno is set for it.
bool fails(call c) {
  int n = ++g_counts[c];
  for (const fault &f : g_faults)
    if (f.what == c && f.nth == n) {
      errno = f.error;
      return true;
    }
  return false;
}

const file_syscalls &lib() {
  static const file_syscalls saved = *host_file_syscalls();
  return saved;
}

// A folder opened to be read is none of the save's steps.
int t_open(const char *name, int flags, mode_t mode) {
  bool made = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
  bool folder = !made && (flags & O_DIRECTORY);
  return !folder && fails(made ? OPEN_NEW : OPEN_OLD)
             ? -1
             : lib().open(name, flags, mode);
}
ssize_t t_pwrite(int fd, const void *buf, size_t n, off_t at) {
  if (g_chunk && n > g_chunk)
    n = g_chunk;
  return fails(WRITE) ? -1 : lib().pwrite(fd, buf, n, at);
}
int t_fsync(int fd) { return fails(FSYNC) ? -1 : lib().fsync(fd); }
int t_close(int fd) {
  int r = lib().close(fd);  // the descriptor goes whatever close says
  return fails(CLOSE) ? -1 : r;
}
int t_rename(const char *from, const char *to) {
  return fails(RENAME) ? -1 : lib().rename(from, to);
}
int t_unlink(const char *name) {
  return fails(UNLINK) ? -1 : lib().unlink(name);
}
int t_fallocate(int fd, int mode, off_t at, off_t length) {
  return fails(FALLOCATE) ? -1 : lib().fallocate(fd, mode, at, length);
}
int t_ftruncate(int fd, off_t length) {
  return fails(FTRUNCATE) ? -1 : lib().ftruncate(fd, length);
}
int t_fchmod(int fd, mode_t mode) {
  return fails(FCHMOD) ? -1 : lib().fchmod(fd, mode);
}

class HostSave : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/all03-save-XXXXXX";
    dir_ = mkdtemp(tmpl);
    fake::reset();
    calls_ = lib();
    calls_.open = t_open;
    calls_.pwrite = t_pwrite;
    calls_.fsync = t_fsync;
    calls_.close = t_close;
    calls_.rename = t_rename;
    calls_.unlink = t_unlink;
    calls_.fallocate = t_fallocate;
    calls_.ftruncate = t_ftruncate;
    calls_.fchmod = t_fchmod;
    host_set_file_syscalls(&calls_);
    g_faults.clear();
    g_chunk = 0;
  }
  void TearDown() override {
    host_set_file_syscalls(nullptr);
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string path(const std::string &name) const { return dir_ + "/" + name; }
  // Saves the image under name with the fault in force; what it said after
  // "Writing to disk...".
  std::string save(const std::string &name, const std::string &image,
                   std::vector<fault> faults = {}) {
    g_faults = faults;
    memset(g_counts, 0, sizeof g_counts);
    char buf[NAME_SIZE];
    snprintf(buf, sizeof buf, "%s", path(name).c_str());
    fake::set_keys("\r");
    testing::internal::CaptureStdout();
    fake::run([&] {
      write_buf_to_file("ENTER FILE NAME:  ", buf, image.data(),
                        (unsigned)image.size());
    });
    std::string out = testing::internal::GetCapturedStdout();
    g_faults.clear();
    size_t at = out.find("Writing to disk...\n");
    return at == std::string::npos ? out : out.substr(at + 19);
  }
  // The folder's names, sorted.
  std::string names() const {
    std::string out;
    FILE *p = popen(("ls -A '" + dir_ + "'").c_str(), "r");
    char line[512];
    while (p && fgets(line, sizeof line, p))
      out += line;
    if (p)
      pclose(p);
    return out;
  }
  std::string dir_;
  file_syscalls calls_;
};

struct step_case {
  const char *what;
  std::vector<fault> faults;
  bool existed;      // an old file of the name was there
  const char *said;  // NAME for the name
  bool replaced;     // the file holds the new image afterwards
};

// An old file of 3000 bytes and a new image of 8192: each step of the save
// fails once. Where no second copy can be made the save writes in place;
// otherwise a failed step leaves the old file whole and no file beside it.
TEST_F(HostSave, EachStepFailingLeavesTheOldFileOrTheNewOne) {
  const std::string kept =
      "Error writing file (NAME)!\nThe file NAME is left "
      "as it was!\n";
  const step_case cases[] = {
      {"all well", {}, true, "Writed 8192 bytes of data\n", true},
      {"the old file may not be written",
       {{OPEN_OLD, 1, EACCES}, {OPEN_OLD, 2, EACCES}},
       true,
       "Error opening file (NAME)!\n",
       false},
      {"a disk error in the new copy",
       {{WRITE, 1, EIO}},
       true,
       kept.c_str(),
       false},
      {"the new copy's flush", {{FSYNC, 1, EIO}}, true, kept.c_str(), false},
      // Once the copy's content is on the disk and it has the name, a
      // close that fails changes nothing.
      {"the new copy's close",
       {{CLOSE, 1, EIO}},
       true,
       "Writed 8192 bytes of data\n",
       true},
      // A refused rename is no reason to fail: the plain write would do.
      {"the rename",
       {{RENAME, 1, EXDEV}},
       true,
       "Writed 8192 bytes of data\n",
       true},
      {"the folder takes no new file",
       {{OPEN_NEW, 1, EACCES}},
       true,
       "Writed 8192 bytes of data\n",
       true},
      {"no room for the copy",
       {{WRITE, 1, ENOSPC}},
       true,
       "Writed 8192 bytes of data\n",
       true},
      {"no room at all",
       {{WRITE, 1, ENOSPC}, {FALLOCATE, 1, ENOSPC}},
       true,
       "Error writing file (NAME)!\nThere is no room on the disk for it!\n"
       "The file NAME is left as it was!\n",
       false},
      {"a new name that cannot be made",
       {{OPEN_NEW, 1, EACCES}},
       false,
       "Error opening file (NAME)!\n",
       false},
      {"a new name's disk error",
       {{WRITE, 1, EIO}},
       false,
       "Error writing file (NAME)!\n",
       false},
      {"a new name's disk full",
       {{WRITE, 1, ENOSPC}},
       false,
       "Error writing file (NAME)!\nThere is no room on the disk for it!\n",
       false},
  };
  const std::string old = pattern::unerased(3000, 1);
  const std::string image = pattern::unerased(8192, 2);
  for (const step_case &c : cases) {
    std::string name = "image.bin";
    unlink(path(name).c_str());
    if (c.existed)
      write_file(path(name), old);
    std::string said = c.said;
    for (size_t at; (at = said.find("NAME")) != std::string::npos;)
      said.replace(at, 4, path(name));
    EXPECT_EQ(save(name, image, c.faults), said) << c.what;
    if (c.replaced)
      EXPECT_TRUE(read_file(path(name)) == image) << c.what;
    else if (c.existed)
      EXPECT_TRUE(read_file(path(name)) == old) << c.what;
    else
      EXPECT_FALSE(exists(path(name))) << c.what;
    EXPECT_EQ(names(), c.existed || c.replaced ? "image.bin\n" : "") << c.what;
  }
}

// Written in place (no copy could be made) and cut short: the old bytes
// are put back; where even that fails, the count is what the file holds
// now, and it is not said to be as it was.
TEST_F(HostSave, AnInPlaceWriteCutShortIsTakenBackOrSaid) {
  const std::string old = pattern::unerased(3000, 1);
  const std::string image = pattern::unerased(8192, 2);
  const std::string kept = "Error writing file (" + path("image.bin") +
                           ")!\nThe file " + path("image.bin") +
                           " is left as it was!\n";
  write_file(path("image.bin"), old);
  g_chunk = 1000;
  EXPECT_EQ(save("image.bin", image, {{OPEN_NEW, 1, EACCES}, {WRITE, 2, EIO}}),
            kept);
  EXPECT_TRUE(read_file(path("image.bin")) == old);
  EXPECT_EQ(save("image.bin", image,
                 {{OPEN_NEW, 1, EACCES}, {WRITE, 2, EIO}, {WRITE, 3, EIO}}),
            "Writed 1000 bytes of data\nError writing file (" +
                path("image.bin") + ")!\n");
  EXPECT_TRUE(read_file(path("image.bin")) ==
              image.substr(0, 1000) + old.substr(1000));
  // A disk error at the first write has changed nothing.
  write_file(path("image.bin"), old);
  EXPECT_EQ(save("image.bin", image, {{OPEN_NEW, 1, EACCES}, {WRITE, 1, EIO}}),
            kept);
  EXPECT_TRUE(read_file(path("image.bin")) == old);
  EXPECT_EQ(names(), "image.bin\n");
}

// A copy that cannot be removed again is named; the save itself goes on
// in place.
TEST_F(HostSave, ACopyLeftBehindIsNamed) {
  write_file(path("image.bin"), "old");
  std::string said = save("image.bin", std::string(16, 'x'),
                          {{RENAME, 1, EIO}, {UNLINK, 1, EIO}});
  std::string copy =
      path(".image.bin." + std::to_string(getpid()) + ".0.saving");
  EXPECT_EQ(said,
            "Writed 16 bytes of data\nError removing file (" + copy + ")!\n");
  EXPECT_EQ(read_file(path("image.bin")), std::string(16, 'x'));
  EXPECT_EQ(read_file(copy), std::string(16, 'x'));
  // The next save of the name takes it away: its maker holds it no more.
  EXPECT_EQ(save("image.bin", "new"), "Writed 3 bytes of data\n");
  EXPECT_EQ(names(), "image.bin\n");
}

// A save's own file that a process left: removed by the next save once
// that process is gone, left alone while it lives.
TEST_F(HostSave, LeftoversOfProcessesThatAreGoneAreSwept) {
  write_file(path("image.bin"), "old");
  pid_t gone = fork();
  if (gone == 0)
    _exit(0);
  waitpid(gone, nullptr, 0);
  std::string dead = path(".image.bin." + std::to_string(gone) + ".0.saving");
  std::string living =
      path(".image.bin." + std::to_string(getppid()) + ".0.saving");
  write_file(dead, "a killed save's");
  write_file(living, "someone's");
  EXPECT_EQ(save("image.bin", "new"), "Writed 3 bytes of data\n");
  EXPECT_EQ(read_file(path("image.bin")), "new");
  EXPECT_FALSE(exists(dead));
  EXPECT_EQ(read_file(living), "someone's");
}

// A copy that cannot be given the old file's mode (fchmod refused) would
// widen or narrow who may use the file: the save writes in place instead,
// and the file keeps its mode.
TEST_F(HostSave, ACopyWithoutTheOldModeIsNoReplacement) {
  write_file(path("image.bin"), "old");
  chmod(path("image.bin").c_str(), 0664);
  EXPECT_EQ(save("image.bin", "new bytes", {{FCHMOD, 1, EPERM}}),
            "Writed 9 bytes of data\n");
  EXPECT_EQ(read_file(path("image.bin")), "new bytes");
  struct stat st;
  ASSERT_EQ(stat(path("image.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(names(), "image.bin\n");
}

// The replaced file keeps its permission bits, owner and group (as root,
// who may give it any); every hard link sees the new content; a symbolic
// link, and a chain of them, keep pointing where they did.
TEST_F(HostSave, RightsAndLinksAreKept) {
  write_file(path("mode.bin"), "old");
  chmod(path("mode.bin").c_str(), 0604);
  bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(path("mode.bin").c_str(), 1234, 5678), 0);
  }
  EXPECT_EQ(save("mode.bin", "new"), "Writed 3 bytes of data\n");
  struct stat st;
  ASSERT_EQ(stat(path("mode.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  if (root) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
  }

  write_file(path("one.bin"), "old");
  ASSERT_EQ(link(path("one.bin").c_str(), path("two.bin").c_str()), 0);
  EXPECT_EQ(save("one.bin", "newer"), "Writed 5 bytes of data\n");
  EXPECT_EQ(read_file(path("two.bin")), "newer");
  ASSERT_EQ(stat(path("two.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 2u);

  mkdir(path("sub").c_str(), 0755);
  write_file(path("sub/target.bin"), "old");
  ASSERT_EQ(symlink("target.bin", path("sub/near").c_str()), 0);
  ASSERT_EQ(symlink("sub/near", path("far").c_str()), 0);
  ASSERT_EQ(symlink("sub/nothing.bin", path("dangling").c_str()), 0);
  EXPECT_EQ(save("far", "via two links"), "Writed 13 bytes of data\n");
  EXPECT_EQ(read_file(path("sub/target.bin")), "via two links");
  EXPECT_EQ(save("dangling", "made"), "Writed 4 bytes of data\n");
  EXPECT_EQ(read_file(path("sub/nothing.bin")), "made");
  char to[64] = {};
  ASSERT_GT(readlink(path("far").c_str(), to, sizeof to - 1), 0);
  EXPECT_STREQ(to, "sub/near");
  EXPECT_EQ(names(), "dangling\nfar\nmode.bin\none.bin\nsub\ntwo.bin\n");

  // A loop of links names no file.
  ASSERT_EQ(symlink("loop", path("loop").c_str()), 0);
  EXPECT_EQ(save("loop", "x"), "Error opening file (" + path("loop") + ")!\n");
}

// The data bytes of the Intel HEX lines that lie whole in text's first n
// bytes: each data record's byte count.
unsigned long data_in_lines(const std::string &text, size_t n) {
  unsigned long data = 0;
  for (size_t at = 0, end; (end = text.find('\n', at)) < n; at = end + 1)
    if (text.compare(at + 7, 2, "00") == 0)
      data += strtoul(text.substr(at + 1, 2).c_str(), nullptr, 16);
  return data;
}

// A save onto an Intel HEX file, each system call of it failing in turn
// with each kind of error: the file afterwards holds its old records or
// the new ones whole, or, written in place and cut short, the new text as
// far as it came, the count saying the image bytes of its whole lines.
TEST_F(HostSave, ARecordsSaveFailingAtEachStep) {
  const std::string old = ":0100000055AA\n:00000001FF\n";
  const std::string image = pattern::unerased(8192, 2);
  write_file(path("image.hex"), old);
  ASSERT_EQ(save("image.hex", image),
            "Intel HEX file: data from 0000 to 1fff\n"
            "Writed 8192 bytes of data\n");
  const std::string text = read_file(path("image.hex"));
  ASSERT_EQ(data_in_lines(text, text.size()), 8192u);
  int kept = 0, replaced = 0, cut = 0;
  for (call c : {OPEN_OLD, OPEN_NEW, WRITE, FSYNC, CLOSE, RENAME, UNLINK,
                 FALLOCATE, FTRUNCATE})
    for (int nth = 1; nth <= 3; nth++)
      for (int error : {EIO, ENOSPC, EACCES}) {
        g_chunk = 1000;
        // The in-place way too: the folder takes no new file.
        for (bool in_place : {false, true}) {
          std::vector<fault> faults = {{c, nth, error}};
          if (in_place) {
            if (c == OPEN_NEW)
              continue;
            faults.push_back({OPEN_NEW, 1, EACCES});
          }
          write_file(path("image.hex"), old);
          std::string said = save("image.hex", image, faults);
          std::string now = read_file(path("image.hex"));
          std::string what = std::to_string(c) + " " + std::to_string(nth) +
                             " " + strerror(error) +
                             (in_place ? ", in place" : "");
          EXPECT_EQ(names(), "image.hex\n") << what;
          size_t writed = said.find("Writed ");
          if (now == text) {
            EXPECT_NE(said.find("Writed 8192 bytes of data\n"),
                      std::string::npos)
                << what << "\n"
                << said;
            replaced++;
          } else if (now == old) {
            EXPECT_EQ(writed, std::string::npos) << what << "\n" << said;
            kept++;
          } else {
            // Cut short in place: the new text up to where it stopped.
            size_t k = 0;
            while (k < now.size() && k < text.size() && now[k] == text[k])
              k++;
            EXPECT_GT(k, 0u) << what;
            EXPECT_NE(
                said.find("Writed " + std::to_string(data_in_lines(text, k)) +
                          " bytes of data\nError writing file"),
                std::string::npos)
                << what << "\n"
                << said;
            cut++;
          }
        }
      }
  EXPECT_GT(kept, 0);
  EXPECT_GT(replaced, 0);
  // A write in place that fails puts the old bytes back.
  EXPECT_EQ(cut, 0);
}

}  // namespace
