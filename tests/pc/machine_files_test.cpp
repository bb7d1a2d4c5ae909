// The machine's files: never one file by two names, a write that fails
// said with the file's name, a refused start that leaves the disk as it
// was, and the names of the machine's files refused as image files.
#include "pc/machine_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/util/session.h"

namespace {

using session::read_file;
using session::temp_dir;

// A kind of output whose lines start "out ".
bool out_line(const char *line, size_t length) {
  return length >= 4 && memcmp(line, "out ", 4) == 0;
}
const pc::output_kind kTrace = {"a port trace", out_line};

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST(MachineFiles, NoTwoOutputsAreOneFileByAnyPath) {
  std::string dir = temp_dir();
  mkdir((dir + "/sub").c_str(), 0755);
  pc::files_start("prog");
  char error[2200] = "";
  FILE *trace = pc::files_open_output("ALL03_TRACE", (dir + "/t").c_str(),
                                      kTrace, error, sizeof error);
  ASSERT_NE(trace, nullptr) << error;
  // The same file by another path, and by a link.
  symlink((dir + "/t").c_str(), (dir + "/link").c_str());
  for (std::string other : {dir + "/sub/../t", dir + "/link"}) {
    EXPECT_EQ(pc::files_open_output("ALL03_VCD", other.c_str(), kTrace, error,
                                    sizeof error),
              nullptr);
    EXPECT_NE(std::string(error).find("ALL03_VCD=" + other +
                                      ": the same file as ALL03_TRACE=" + dir +
                                      "/t; neither is written"),
              std::string::npos)
        << error;
    EXPECT_TRUE(pc::files_hold(other.c_str()));
  }
  fputs("out 02e0 00\n", trace);
  // Terminals and the null device may be named by several.
  FILE *null = pc::files_open_output("ALL03_VCD", "/dev/null", kTrace, error,
                                     sizeof error);
  EXPECT_NE(null, nullptr) << error;
  EXPECT_NE(pc::files_open_output("ALL03_SIM_LOG", "/dev/null", kTrace, error,
                                  sizeof error),
            nullptr)
      << error;
  EXPECT_FALSE(pc::files_hold("/dev/null"));
  EXPECT_FALSE(pc::files_hold((dir + "/sub").c_str()));
  pc::files_close();
  EXPECT_FALSE(pc::files_failed());
  EXPECT_EQ(read_file(dir + "/t"), "out 02e0 00\n");
}

// Names that name one existing file are refused before anything is
// opened; a file that is the chip file is refused once the chip file is
// one of the machine's.
TEST(MachineFiles, TheChipFileIsNoOutput) {
  std::string dir = temp_dir(), chip = dir + "/chip";
  session::write_file(chip, "all03 virtual chip x 1\nA");
  const char *vars[] = {"ALL03_CHIP_FILE", "ALL03_TRACE"};
  std::string other = dir + "/./chip";
  const char *names[] = {chip.c_str(), other.c_str()};
  char error[2200] = "";
  EXPECT_FALSE(pc::files_distinct(vars, names, 2, error, sizeof error));
  EXPECT_NE(std::string(error).find("ALL03_TRACE=" + other +
                                    ": the same file as ALL03_CHIP_FILE=" +
                                    chip + "; both are left as they are"),
            std::string::npos)
      << error;
  pc::files_start("prog");
  pc::files_note("ALL03_CHIP_FILE", chip.c_str());
  EXPECT_TRUE(pc::files_hold(other.c_str()));
  EXPECT_EQ(pc::files_open_output("ALL03_SIM_LOG", other.c_str(), kTrace, error,
                                  sizeof error),
            nullptr);
  EXPECT_EQ(read_file(chip), "all03 virtual chip x 1\nA");
  pc::files_close();
}

// A start that fails leaves no output it made, and keeps one it found.
TEST(MachineFiles, ARefusedStartRemovesWhatItMade) {
  std::string dir = temp_dir();
  session::write_file(dir + "/old", "out 02e0 00\n");
  pc::files_start("prog");
  char error[2200] = "";
  ASSERT_NE(pc::files_open_output("ALL03_SIM_LOG", (dir + "/new").c_str(),
                                  kTrace, error, sizeof error),
            nullptr);
  ASSERT_NE(pc::files_open_output("ALL03_TRACE", (dir + "/old").c_str(), kTrace,
                                  error, sizeof error),
            nullptr);
  pc::files_abandon();
  EXPECT_FALSE(exists(dir + "/new"));
  EXPECT_TRUE(exists(dir + "/old"));
}

// A FIFO that no program reads is refused at once, not waited for.
TEST(MachineFiles, AFifoWithoutAReaderIsRefused) {
  std::string fifo = temp_dir() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  pc::files_start("prog");
  char error[2200] = "";
  EXPECT_EQ(pc::files_open_output("ALL03_TRACE", fifo.c_str(), kTrace, error,
                                  sizeof error),
            nullptr);
  EXPECT_NE(std::string(error).find("a FIFO that no program reads"),
            std::string::npos)
      << error;
}

// A full device and a file-size limit: the failure is said once, with the
// file's name and the reason, and the run's status is to be 2.
TEST(MachineFiles, AWriteThatFailsIsSaidWithTheFilesName) {
  std::string dir = temp_dir();
  const struct {
    std::string path;
    const char *reason;
  } cases[] = {{"/dev/full", "No space left on device"},
               {dir + "/limited", "File too large"}};
  for (const auto &c : cases) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(err[1], 2);
      struct rlimit lim = {1000, 1000};
      setrlimit(RLIMIT_FSIZE, &lim);
      signal(SIGXFSZ, SIG_IGN);
      pc::files_start("prog");
      char error[2200];
      FILE *f = pc::files_open_output("ALL03_TRACE", c.path.c_str(), kTrace,
                                      error, sizeof error);
      if (!f)
        _exit(3);
      for (int i = 0; i < 1000; i++)
        fputs("out 02e0 00\n", f);
      pc::files_flush();
      pc::files_close();
      _exit(pc::files_failed() ? 0 : 1);
    }
    close(err[1]);
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
      said.append(buf, (size_t)n);
    close(err[0]);
    int status;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.path;
    EXPECT_EQ(said, "prog: ALL03_TRACE=" + c.path + ": cannot be written (" +
                        c.reason + "); the file ends short\n");
  }
}

}  // namespace
