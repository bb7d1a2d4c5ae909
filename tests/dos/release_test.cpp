// The release for a DOS PC (tools/release), made twice from this source
// tree: the floppy image and the ZIP archive hold exactly the programs of
// the DOS builds and README.TXT, with the commit's time on each; the two
// runs give the same bytes; the checksums cover every file; README.TXT is
// DOS text with both usage texts as the programs print them; the programs
// hold no build path or date; and DOSBox runs them from the image's own
// files.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dos/dos_runs.h"

namespace {

namespace fs = std::filesystem;

// The release's files, as the image and the archive name them.
const std::vector<std::string> kFiles = {"AVRPROG.EXE", "MCSPROG.EXE",
                                         "README.TXT", "DPMI/AVRPROG.EXE",
                                         "DPMI/MCSPROG.EXE"};

// Where each program of the release comes from.
std::string built(const std::string &file) {
  bool dpmi = file.rfind("DPMI/", 0) == 0;
  return std::string(dpmi ? DOS32_DIR : DOS16_DIR) + "/" +
         file.substr(dpmi ? 5 : 0);
}

session::result tool(const std::string &program,
                     const std::vector<std::string> &args,
                     const std::string &dir = "") {
  session::options o;
  o.args = args;
  o.dir = dir;
  o.timeout_s = 600;
  return session::run(program, o);
}

std::string git(const std::vector<std::string> &args) {
  std::vector<std::string> all = {"-C", SOURCE_DIR};
  all.insert(all.end(), args.begin(), args.end());
  std::string out = tool("/usr/bin/git", all).out;
  return out.substr(0, out.find('\n'));
}

// The files under a folder, by their path from it, and what each holds.
std::map<std::string, std::string> tree(const std::string &dir) {
  std::map<std::string, std::string> files;
  for (const auto &e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file())
      files[fs::relative(e.path(), dir).string()] =
          session::read_file(e.path().string());
  return files;
}

std::vector<std::string> names(const std::map<std::string, std::string> &t) {
  std::vector<std::string> n;
  for (const auto &f : t)
    n.push_back(f.first);
  return n;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

struct release {
  std::string dir;   // the folder it was written to
  std::string name;  // all03-dos-REV
  session::result run;
  std::string path(const std::string &file) const { return dir + "/" + file; }
  std::string image() const { return path(name + ".img"); }
  std::string zip() const { return path(name + ".zip"); }
};

release make_release() {
  release r;
  r.dir = session::temp_dir() + "/release";
  r.name = "all03-dos-" + git({"describe", "--always", "--dirty"});
  r.run = tool(RELEASE_TOOL, {r.dir});
  return r;
}

// The files of the image and of the archive, unpacked.
std::map<std::string, std::string> image_files(const release &r) {
  std::string dir = session::temp_dir();
  session::result m =
      tool("/usr/bin/mcopy", {"-s", "-i", r.image(), "::*", dir});
  EXPECT_EQ(m.status, 0) << m.err;
  std::map<std::string, std::string> files = tree(dir);
  session::remove_tree(dir);
  return files;
}

std::map<std::string, std::string> zip_files(const release &r) {
  std::string dir = session::temp_dir();
  session::result u = tool("/usr/bin/unzip", {"-q", r.zip(), "-d", dir});
  EXPECT_EQ(u.status, 0) << u.err;
  std::map<std::string, std::string> files = tree(dir);
  session::remove_tree(dir);
  return files;
}

class Release : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (dos::exe_path("avrprog", 16).empty() ||
        dos::exe_path("avrprog", 32).empty())
      return;
    first_ = new release(make_release());
    second_ = new release(make_release());
  }
  static void TearDownTestSuite() {
    for (release *r : {first_, second_})
      if (r)
        session::remove_tree(fs::path(r->dir).parent_path().string());
  }
  void SetUp() override {
    if (!first_) {
      if (dos::required())
        FAIL() << "the DOS builds are missing";
      GTEST_SKIP() << "the DOS builds are missing";
    }
    ASSERT_EQ(first_->run.status, 0) << first_->run.out << first_->run.err;
    ASSERT_EQ(second_->run.status, 0) << second_->run.out << second_->run.err;
  }
  static release *first_, *second_;
};

release *Release::first_, *Release::second_;

TEST_F(Release, TwoRunsGiveTheSameBytes) {
  std::map<std::string, std::string> a = tree(first_->dir),
                                     b = tree(second_->dir);
  EXPECT_EQ(names(a), names(b));
  for (const auto &f : a)
    EXPECT_TRUE(b[f.first] == f.second) << f.first << " differs";
  EXPECT_TRUE(a.count(first_->name + ".img") && a.count(first_->name + ".zip"))
      << testing::PrintToString(names(a));
}

TEST_F(Release, ImageAndArchiveHoldExactlyTheBuildsFiles) {
  const release &r = *first_;
  std::string image = session::read_file(r.image());
  ASSERT_EQ(image.size(), 1474560u);
  // The boot sector of a 1.44 MB FAT12 floppy: 512-byte sectors, 2880 of
  // them, media byte F0h, the file system named.
  EXPECT_EQ(image.substr(11, 2), std::string("\x00\x02", 2));
  EXPECT_EQ(image.substr(19, 2), std::string("\x40\x0B", 2));
  EXPECT_EQ((unsigned char)image[21], 0xF0);
  EXPECT_EQ(image.substr(54, 8), "FAT12   ");

  session::result list = tool("/usr/bin/unzip", {"-Z1", r.zip()});
  EXPECT_EQ(list.out,
            "AVRPROG.EXE\nMCSPROG.EXE\nREADME.TXT\nDPMI/AVRPROG.EXE\n"
            "DPMI/MCSPROG.EXE\n");
  std::map<std::string, std::string> unpacked = tree(r.path(r.name));
  EXPECT_EQ(names(unpacked), sorted(kFiles));
  for (const auto &files : {image_files(r), zip_files(r)}) {
    EXPECT_EQ(names(files), sorted(kFiles));
    for (const auto &f : files) {
      EXPECT_TRUE(f.second == unpacked[f.first]) << f.first;
      if (f.first == "README.TXT")
        continue;
      EXPECT_TRUE(f.second == session::read_file(built(f.first)))
          << f.first << " is not " << built(f.first);
    }
  }
}

// Each file's time in the image and the archive is the commit's, in UTC
// (the archive's to the two seconds of a DOS time, the image's as mdir
// shows it, to the minute).
TEST_F(Release, TimesAreTheCommits) {
  const release &r = *first_;
  time_t commit = std::stol(git({"log", "-1", "--format=%ct"}));
  session::result z = tool("/usr/bin/unzip", {"-Z", "-T", r.zip()});
  std::regex zip_time(" ([0-9]{8}\\.[0-9]{6}) ");
  int zip_entries = 0;
  std::istringstream zl(z.out);
  for (std::string line; std::getline(zl, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, zip_time))
      continue;
    zip_entries++;
    struct tm t = {};
    strptime(m[1].str().c_str(), "%Y%m%d.%H%M%S", &t);
    EXPECT_LE(std::abs((long)(timegm(&t) - commit)), 2) << line;
  }
  EXPECT_EQ(zip_entries, 5) << z.out;

  // mdir shows the hour in two places, a blank before one digit.
  char day[16], minute[32];
  struct tm t;
  gmtime_r(&commit, &t);
  strftime(day, sizeof day, "%Y-%m-%d", &t);
  snprintf(minute, sizeof minute, "%s  %2d:%02d", day, t.tm_hour, t.tm_min);
  session::result d = tool("/usr/bin/mdir", {"-/", "-i", r.image(), "::"});
  std::regex dated("[0-9]{4}-[0-9]{2}-[0-9]{2}  [ 0-9][0-9]:[0-9]{2}");
  int dated_entries = 0;
  std::istringstream dl(d.out);
  for (std::string line; std::getline(dl, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, dated))
      continue;
    dated_entries++;
    EXPECT_EQ(m.str(), minute) << line;
  }
  // The five files, the folder, and its "." and "..".
  EXPECT_EQ(dated_entries, 8) << d.out;
}

TEST_F(Release, ChecksumsCoverEveryFile) {
  const release &r = *first_;
  std::vector<std::string> listed;
  std::istringstream lines(session::read_file(r.path("SHA256SUMS")));
  for (std::string line; std::getline(lines, line);)
    listed.push_back(line.substr(line.find("  ") + 2));
  std::vector<std::string> expected = {r.name + ".img", r.name + ".zip"};
  for (const std::string &f : kFiles)
    expected.push_back(r.name + "/" + f);
  EXPECT_EQ(sorted(listed), sorted(expected));
  session::result c = tool("/usr/bin/sha256sum", {"-c", "SHA256SUMS"}, r.dir);
  EXPECT_EQ(c.status, 0) << c.out << c.err;
}

TEST_F(Release, ReadmeIsDosTextWithTheUsageTexts) {
  const release &r = *first_;
  std::string readme = image_files(r)["README.TXT"];
  ASSERT_FALSE(readme.empty());
  int line = 1;
  size_t column = 0;
  for (size_t i = 0; i < readme.size(); i++) {
    unsigned char c = (unsigned char)readme[i];
    if (c == '\r') {
      EXPECT_TRUE(i + 1 < readme.size() && readme[i + 1] == '\n')
          << "a CR without LF on line " << line;
      continue;
    }
    if (c == '\n') {
      EXPECT_TRUE(i > 0 && readme[i - 1] == '\r')
          << "an LF without CR on line " << line;
      line++;
      column = 0;
      continue;
    }
    EXPECT_TRUE(c >= 0x20 && c <= 0x7E)
        << "byte " << (int)c << " on line " << line;
    EXPECT_LE(++column, 79u) << "line " << line << " is too long";
  }
  EXPECT_EQ(readme.substr(readme.size() - 2), "\r\n");
  std::string revision = r.name.substr(strlen("all03-dos-"));
  EXPECT_NE(readme.find("Source revision " + revision + "\r\n"),
            std::string::npos);
  EXPECT_EQ(readme.find("@REVISION@"), std::string::npos);
  // The usage texts as the DOS programs print them, line ends included.
  for (const char *exe : {"AVRPROG.EXE", "MCSPROG.EXE"}) {
    session::result u = tool(DOSMACHINE_BIN, {built(exe), "-h"});
    EXPECT_EQ(u.status, 1) << u.err;
    EXPECT_NE(readme.find("\r\n\r\n" + u.out + "\r\n"), std::string::npos)
        << exe << "'s usage text is not in README.TXT:\n"
        << u.out;
  }
}

// Nothing of the machine or the day of the build: no folder of this tree
// or of the system, no date or time as the compiler's __DATE__ and
// __TIME__ give them.
TEST_F(Release, ProgramsHoldNoBuildPathOrDate) {
  std::regex date(
      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 0-3][0-9] "
      "[12][0-9]{3}|[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
  for (const std::string &f : kFiles) {
    if (f == "README.TXT")
      continue;
    std::string exe = session::read_file(first_->path(first_->name + "/" + f));
    ASSERT_FALSE(exe.empty()) << f;
    for (const std::string &path :
         {std::string(SOURCE_DIR), std::string("/build/"), std::string("/usr/"),
          std::string("/tmp/"), std::string("/home/"), std::string("/root/")})
      EXPECT_EQ(exe.find(path), std::string::npos) << f << " holds " << path;
    std::smatch m;
    EXPECT_FALSE(std::regex_search(exe, m, date)) << f << " holds " << m.str();
  }
}

// The image as a floppy in DOSBox: each program run from it, its output
// and status written to C:. The 16-bit programs show their usage text; the
// 32-bit ones ask for the DPMI host DOSBox does not have.
TEST_F(Release, ProgramsRunFromTheImageInDosBox) {
  if (!dos::dosbox_present()) {
    if (dos::required())
      FAIL() << "DOSBox is missing";
    GTEST_SKIP() << "DOSBox is missing";
  }
  std::string box = session::temp_dir(), c = box + "/c";
  fs::create_directory(c);
  fs::copy_file(first_->image(), box + "/floppy.img");
  const char *const runs[] = {"A:\\AVRPROG.EXE", "A:\\MCSPROG.EXE",
                              "A:\\DPMI\\AVRPROG.EXE", "A:\\DPMI\\MCSPROG.EXE"};
  std::string bat = "@ECHO OFF\r\n";
  for (int i = 0; i < 4; i++) {
    std::string n = std::to_string(i + 1);
    bat += dos::batch_run(std::string(runs[i]) + " -h > C:\\OUT" + n,
                          "C:\\STATUS" + n, "R" + n + "_");
  }
  session::write_file(c + "/RUN.BAT", bat);
  session::result run = dos::run_dosbox_commands(
      box, "mount c \"" + c + "\"\nimgmount a \"" + box +
               "/floppy.img\" -t floppy\na:\nCALL C:\\RUN.BAT\n");
  ASSERT_FALSE(run.timed_out) << run.err;
  for (int i = 0; i < 4; i++) {
    std::string n = std::to_string(i + 1);
    std::string out = session::read_file(c + "/OUT" + n);
    int status = atoi(session::read_file(c + "/STATUS" + n).c_str());
    if (i < 2) {
      session::result u =
          tool(DOSMACHINE_BIN, {built(runs[i] + strlen("A:\\")), "-h"});
      EXPECT_EQ(out, u.out) << runs[i];
      EXPECT_EQ(status, 1) << runs[i];
    } else {
      EXPECT_EQ(out,
                "This program needs a DPMI host for 32-bit programs, such as "
                "CWSDPMI or HDPMI.\r\n")
          << runs[i];
      EXPECT_EQ(status, 2) << runs[i];
    }
  }
  session::remove_tree(box);
}

}  // namespace
