// The one load-or-create policy of the virtual chips' state files: a
// missing file is created blank (whole or not at all), a file of the chip
// is taken and every byte the chip takes written to it at once, and any
// other file is refused with a message and left exactly as it was; a file
// in use is refused too, and one that another program changes while it is
// open (moved away, removed, cut, overwritten) is said and let go.
#include "sim/chip_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "sim/catalogue.h"
#include "tests/util/session.h"

namespace {

using session::read_file;
using session::temp_dir;

const std::string kHeader = "all03 virtual chip at89c51 4\n";

// Every byte the chip takes is in the file at once, before any close,
// and stays there.
TEST(ChipFile, MissingFileIsCreatedWithTheBlankChipAndTakesEveryByte) {
  std::string path = temp_dir() + "/chip";
  uint8_t m[4] = {0xff, 0xff, 0xff, 0x00};
  char error[200];
  sim::chip_file f;
  ASSERT_TRUE(f.open(path.c_str(), "at89c51", m, 4, error, sizeof error))
      << error;
  EXPECT_EQ(read_file(path), kHeader + std::string((char *)m, 4));
  m[0] = 0x12;
  f.stored(&m[0], 1);
  EXPECT_EQ(read_file(path), kHeader + "\x12\xff\xff" + std::string(1, '\0'));
  EXPECT_TRUE(f.check(error, sizeof error)) << error;
  EXPECT_TRUE(f.close(error, sizeof error)) << error;
  EXPECT_FALSE(f.kept());
  EXPECT_EQ(read_file(path), kHeader + "\x12\xff\xff" + std::string(1, '\0'));
}

TEST(ChipFile, FileOfTheChipIsTaken) {
  std::string path = temp_dir() + "/chip";
  std::ofstream(path, std::ios::binary) << kHeader << "abcd";
  uint8_t m[4] = {}, error[200];
  sim::chip_file f;
  ASSERT_TRUE(
      f.open(path.c_str(), "at89c51", m, 4, (char *)error, sizeof error));
  EXPECT_EQ(std::string((char *)m, 4), "abcd");
  EXPECT_TRUE(f.close((char *)error, sizeof error));
}

// Whatever refuses a file leaves it byte for byte as it was, and says so
// with its name.
void expect_refused(const std::string &path, const char *message,
                    const char *what) {
  uint8_t blank[4] = {1, 2, 3, 4};
  char error[300] = "";
  sim::chip_file f;
  EXPECT_FALSE(f.open(path.c_str(), "at89c51", blank, 4, error, sizeof error))
      << what;
  EXPECT_NE(std::string(error).find(message), std::string::npos)
      << what << ": " << error;
  EXPECT_NE(std::string(error).find("ALL03_CHIP_FILE=" + path),
            std::string::npos)
      << error;
  EXPECT_FALSE(f.kept());
}

TEST(ChipFile, AnythingElseIsRefusedAndNeverWritten) {
  std::string dir = temp_dir();
  const struct {
    const char *what;
    std::string path;
    const char *content;  // written first, unless null
    const char *message;
  } cases[] = {
      {"another chip's file", dir + "/avr",
       "all03 virtual chip at90s8515 8706\nxyz", "holds another chip"},
      {"another size", dir + "/size", "all03 virtual chip at89c51 8\nabcd",
       "holds another chip"},
      {"no chip file", dir + "/text", "hello\n",
       "not a file of a virtual chip"},
      {"empty", dir + "/empty", "", "not a file of a virtual chip"},
      {"cut short", dir + "/short", "all03 virtual chip at89c51 4\nab",
       "memories of 2 bytes, not 4"},
      {"longer", dir + "/long", "all03 virtual chip at89c51 4\nabcde",
       "memories of 5 bytes, not 4"},
      {"a directory", dir, nullptr, "is a directory"},
      {"missing folder", dir + "/no/chip", nullptr, "cannot be created"},
      {"a device", "/dev/full", nullptr, "is a device, not a file"},
  };
  for (const auto &c : cases) {
    if (c.content)
      std::ofstream(c.path, std::ios::binary) << c.content;
    expect_refused(c.path, c.message, c.what);
    if (c.content) {
      EXPECT_EQ(read_file(c.path), c.content) << c.what;
    }
  }
  struct stat st;
  EXPECT_NE(stat((dir + "/no").c_str(), &st), 0);
}

// A FIFO is refused at once (nothing opens it, so nothing waits for a
// writer); a file that nobody may write, even one that root could, too.
TEST(ChipFile, FifosAndReadOnlyFilesAreRefused) {
  std::string dir = temp_dir(), fifo = dir + "/fifo", ro = dir + "/ro";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  expect_refused(fifo, "is a FIFO, not a file", "a FIFO");
  std::ofstream(ro, std::ios::binary) << kHeader << "abcd";
  chmod(ro.c_str(), 0444);
  expect_refused(ro, "is read-only (mode 0444); it is left as it is",
                 "mode 0444");
  EXPECT_EQ(read_file(ro), kHeader + "abcd");
}

// One program at a time: the file is locked while it is open, and free
// again once it is closed.
TEST(ChipFile, AFileInUseIsRefusedUntilItIsLetGo) {
  std::string path = temp_dir() + "/chip";
  uint8_t m[4] = {};
  char error[300];
  sim::chip_file first;
  ASSERT_TRUE(first.open(path.c_str(), "at89c51", m, 4, error, sizeof error))
      << error;
  m[1] = 0x55;
  first.stored(&m[1], 1);
  expect_refused(path, "in use by another program; it is left as it is",
                 "held");
  EXPECT_EQ(read_file(path), kHeader + std::string("\0\x55\0\0", 4));
  ASSERT_TRUE(first.close(error, sizeof error)) << error;
  sim::chip_file second;
  EXPECT_TRUE(second.open(path.c_str(), "at89c51", m, 4, error, sizeof error))
      << error;
  second.close(error, sizeof error);
}

// What another program does to the file while it is open (another file
// put at its name, the name removed, the file cut, its bytes overwritten)
// ends nothing: it is said once, at the look, and the file is left as
// that program left it; the chip's memories stay the chip's.
TEST(ChipFile, AFileAnotherProgramChangedIsSaidAndLeftAlone) {
  std::string dir = temp_dir();
  const struct {
    const char *what, *message;
    void (*change)(const std::string &path, const std::string &dir);
    const char *left;  // what the file at the name holds, or null for none
  } cases[] = {
      {"replaced", "another file was put at its name",
       [](const std::string &at, const std::string &folder) {
         std::ofstream(folder + "/other", std::ios::binary) << "not yours";
         rename((folder + "/other").c_str(), at.c_str());
       },
       "not yours"},
      {"removed", "removed while the program ran",
       [](const std::string &at, const std::string &) { unlink(at.c_str()); },
       nullptr},
      {"cut", "changed by another program while this one ran (now 0 bytes",
       [](const std::string &at, const std::string &) {
         truncate(at.c_str(), 0);
       },
       ""},
      {"overwritten",
       "changed by another program while this one ran (its bytes are not "
       "the chip's)",
       [](const std::string &at, const std::string &) {
         std::ofstream(at, std::ios::binary | std::ios::in)
             << kHeader << "wxyz";
       },
       "all03 virtual chip at89c51 4\nwxyz"},
  };
  for (const auto &c : cases) {
    std::string path = dir + "/" + c.what;
    uint8_t m[4] = {};
    char error[600] = "";
    sim::chip_file f;
    ASSERT_TRUE(f.open(path.c_str(), "at89c51", m, 4, error, sizeof error))
        << error;
    EXPECT_TRUE(f.check(error, sizeof error));
    c.change(path, dir);
    m[0] = 7;
    f.stored(&m[0], 1);  // the look before the first store finds it
    EXPECT_FALSE(f.check(error, sizeof error)) << c.what;
    EXPECT_NE(std::string(error).find(c.message), std::string::npos) << error;
    EXPECT_FALSE(f.kept()) << c.what;
    EXPECT_TRUE(f.check(error, sizeof error)) << c.what << ": said once";
    error[0] = 0;
    EXPECT_FALSE(f.close(error, sizeof error)) << c.what;
    EXPECT_NE(std::string(error).find(c.message), std::string::npos) << error;
    if (c.left)
      EXPECT_EQ(read_file(path), c.left) << c.what;
    else
      EXPECT_NE(access(path.c_str(), F_OK), 0) << c.what;
    EXPECT_EQ(m[0], 7) << c.what;
  }
}

// A file that another program cuts while this one is idle, found at the
// key wait's look: no signal, no write more to it.
TEST(ChipFile, ACutBetweenTwoLooksIsFoundByTheSecond) {
  std::string path = temp_dir() + "/chip";
  uint8_t m[4] = {};
  char error[600] = "";
  sim::chip_file f;
  ASSERT_TRUE(f.open(path.c_str(), "at89c51", m, 4, error, sizeof error))
      << error;
  ASSERT_EQ(truncate(path.c_str(), 10), 0);
  EXPECT_FALSE(f.check(error, sizeof error));
  EXPECT_NE(std::string(error).find("(now 10 bytes, not 33)"),
            std::string::npos)
      << error;
  m[2] = 1;
  f.stored(&m[2], 1);
  EXPECT_EQ(read_file(path).size(), 10u);
  f.close(error, sizeof error);
}

// A file larger than the file-size limit lets the program write is
// refused at start, as every byte the chip takes goes there.
TEST(ChipFile, AFileOverTheFileSizeLimitIsRefused) {
  std::string path = temp_dir() + "/chip";
  std::ofstream(path, std::ios::binary) << kHeader << "abcd";
  pid_t pid = fork();
  if (pid == 0) {
    struct rlimit lim = {16, 16};
    setrlimit(RLIMIT_FSIZE, &lim);
    uint8_t m[4] = {};
    char error[300] = "";
    sim::chip_file f;
    bool refused =
        !f.open(path.c_str(), "at89c51", m, 4, error, sizeof error) &&
        strstr(error,
               "33 bytes, more than the file-size limit of 16 bytes "
               "lets this program write; it is left as it is");
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_file(path), kHeader + "abcd");
}

// A file that cannot be made whole (a file-size limit below its size, as
// a full disk) is not made at all: nothing is left at its name or beside
// it.
TEST(ChipFile, ACreationThatFailsLeavesNothing) {
  std::string dir = temp_dir(), path = dir + "/chip";
  pid_t pid = fork();
  if (pid == 0) {
    struct rlimit lim = {16, 16};
    setrlimit(RLIMIT_FSIZE, &lim);
    signal(SIGXFSZ, SIG_IGN);
    uint8_t blank[4] = {};
    char error[300] = "";
    sim::chip_file f;
    bool refused =
        !f.open(path.c_str(), "at89c51", blank, 4, error, sizeof error) &&
        strstr(error, "cannot be created; nothing is left in its place");
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  DIR *d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  int entries = 0;
  while (dirent *e = readdir(d))
    entries += strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0;
  closedir(d);
  EXPECT_EQ(entries, 0);
}

// The format alone, as the tests make and read the chips' files: written
// whole, read only when it is the chip's file with memories of that size.
TEST(ChipFile, WrittenAndReadInTheOneFormat) {
  std::string path = temp_dir() + "/chip";
  ASSERT_TRUE(sim::chip_file::write(path.c_str(), "at89c51", "abcd", 4));
  EXPECT_EQ(read_file(path), kHeader + "abcd");
  char data[4] = {};
  ASSERT_TRUE(sim::chip_file::read(path.c_str(), "at89c51", data, 4));
  EXPECT_EQ(std::string(data, 4), "abcd");
  const struct {
    const char *what, *chip;
    size_t size;
  } refused[] = {{"another chip", "at89c52", 4},
                 {"another size", "at89c51", 3}};
  for (const auto &c : refused) {
    char kept[4] = {1, 2, 3, 4};
    EXPECT_FALSE(sim::chip_file::read(path.c_str(), c.chip, kept, c.size))
        << c.what;
    EXPECT_EQ(std::string(kept, 4), std::string("\1\2\3\4", 4)) << c.what;
  }
  EXPECT_FALSE(
      sim::chip_file::read((path + "-missing").c_str(), "at89c51", data, 4));
  EXPECT_FALSE(
      sim::chip_file::write((path + "/no").c_str(), "at89c51", data, 4));
}

// Every model keeps its chips' files under the same policy.
TEST(ChipFile, EveryChipRefusesAnotherChipsFile) {
  std::string path = temp_dir() + "/other";
  const std::string other = "all03 virtual chip other 3\nxyz";
  for (const char *chip : {"at90s8515", "at90s8515-stuck", "at89c51", "at89c52",
                           "at89c55-5v", "at89c52-stuck"}) {
    std::ofstream(path, std::ios::binary) << other;
    sim::socket_device *device = nullptr;
    char error[200] = "";
    EXPECT_FALSE(
        sim::make_chip(chip, path.c_str(), &device, error, sizeof error))
        << chip;
    EXPECT_EQ(device, nullptr) << chip;
    EXPECT_NE(std::string(error).find("holds another chip (other 3)"),
              std::string::npos)
        << chip << ": " << error;
    EXPECT_EQ(read_file(path), other) << chip;
  }
}

}  // namespace
