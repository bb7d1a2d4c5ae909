// The one load-or-create policy of the virtual chips' state files: a
// missing file is created blank (whole or not at all), a file of the chip
// is taken as the chip's memory, and any other file is refused with a
// message and left exactly as it was; a file in use is refused too, and
// one that leaves its name while it is open is said.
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

// The memories are the file's own bytes: what the chip takes is in the
// file at once, before any close, and stays there.
TEST(ChipFile, MissingFileIsCreatedWithTheBlankChipAndIsTheChipsMemory) {
  std::string path = temp_dir() + "/chip";
  const char blank[4] = {'\xff', '\xff', '\xff', '\x00'};
  char error[200];
  sim::chip_file f;
  uint8_t *m = f.open(path.c_str(), "at89c51", blank, 4, error, sizeof error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_EQ(read_file(path), kHeader + std::string(blank, 4));
  m[0] = 0x12;
  EXPECT_EQ(read_file(path), kHeader + "\x12\xff\xff" + std::string(1, '\0'));
  char kept[4];
  EXPECT_TRUE(f.close(kept, error, sizeof error)) << error;
  EXPECT_EQ(std::string(kept, 4), "\x12\xff\xff" + std::string(1, '\0'));
  EXPECT_FALSE(f.kept());
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(read_file(path).size(), kHeader.size() + 4);
}

TEST(ChipFile, FileOfTheChipIsTaken) {
  std::string path = temp_dir() + "/chip";
  std::ofstream(path, std::ios::binary) << kHeader << "abcd";
  char blank[4] = {}, error[200];
  sim::chip_file f;
  uint8_t *m = f.open(path.c_str(), "at89c51", blank, 4, error, sizeof error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_EQ(std::string((char *)m, 4), "abcd");
  EXPECT_TRUE(f.close(nullptr, error, sizeof error));
}

// Whatever refuses a file leaves it byte for byte as it was, and says so
// with its name.
void expect_refused(const std::string &path, const char *message,
                    const char *what) {
  char blank[4] = {1, 2, 3, 4}, error[300] = "";
  sim::chip_file f;
  EXPECT_EQ(f.open(path.c_str(), "at89c51", blank, 4, error, sizeof error),
            nullptr)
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
  char blank[4] = {}, error[300];
  sim::chip_file first;
  uint8_t *m =
      first.open(path.c_str(), "at89c51", blank, 4, error, sizeof error);
  ASSERT_NE(m, nullptr) << error;
  m[1] = 0x55;
  expect_refused(path, "in use by another program; it is left as it is",
                 "held");
  EXPECT_EQ(read_file(path), kHeader + std::string("\0\x55\0\0", 4));
  ASSERT_TRUE(first.close(nullptr, error, sizeof error)) << error;
  sim::chip_file second;
  EXPECT_NE(second.open(path.c_str(), "at89c51", blank, 4, error, sizeof error),
            nullptr)
      << error;
  second.close(nullptr, error, sizeof error);
}

// Another file put at the name, or the name removed, while the file is
// open: said at the look and at the close, and the new file left alone.
TEST(ChipFile, AFileThatLeftItsNameIsSaid) {
  std::string dir = temp_dir();
  const struct {
    const char *what, *message;
    bool replace;
  } cases[] = {
      {"replaced", "another file was put at its name", true},
      {"removed", "removed while the program ran", false},
  };
  for (const auto &c : cases) {
    std::string path = dir + "/" + c.what, other = dir + "/other";
    char blank[4] = {}, error[300] = "";
    sim::chip_file f;
    uint8_t *m = f.open(path.c_str(), "at89c51", blank, 4, error, sizeof error);
    ASSERT_NE(m, nullptr) << error;
    EXPECT_TRUE(f.at_its_name(error, sizeof error));
    if (c.replace) {
      std::ofstream(other, std::ios::binary) << "not yours";
      ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
    } else {
      ASSERT_EQ(unlink(path.c_str()), 0);
    }
    m[0] = 7;
    EXPECT_FALSE(f.at_its_name(error, sizeof error)) << c.what;
    EXPECT_NE(std::string(error).find(c.message), std::string::npos) << error;
    error[0] = 0;
    EXPECT_FALSE(f.close(nullptr, error, sizeof error)) << c.what;
    EXPECT_NE(std::string(error).find(c.message), std::string::npos) << error;
    if (c.replace) {
      EXPECT_EQ(read_file(path), "not yours");
    }
  }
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
    char blank[4] = {}, error[300] = "";
    sim::chip_file f;
    bool refused =
        f.open(path.c_str(), "at89c51", blank, 4, error, sizeof error) ==
            nullptr &&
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
