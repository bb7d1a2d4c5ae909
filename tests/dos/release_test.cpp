// The release for a DOS PC (tools/release), made twice from this source
// tree: the floppy image and the ZIP archive hold exactly the programs of
// the DOS builds and README.TXT, with the commit's time on each; the two
// runs give the same bytes; the checksums cover every file; README.TXT is
// DOS text with both usage texts as the programs print them; the programs
// hold no build path or date; DOSBox runs them from the image's own files;
// and the image boots in QEMU to a message of its own.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dos/dos_runs.h"
#include "tests/dos/qemu_pc.h"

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

// The boot sector: the BIOS parameter block, the partition entry and the
// signature as mformat writes them for this floppy (so that DOS, mtools
// and Linux read the disk as before), the code and its message our own.
TEST_F(Release, BootSectorKeepsMformatsParameters) {
  const release &r = *first_;
  std::string dir = session::temp_dir(), plain = dir + "/plain.img";
  std::string commit = git({"log", "-1", "--format=%ct"});
  char serial[16];
  snprintf(serial, sizeof serial, "%08lX", std::stol(commit));
  session::options o;
  o.args = {"-C", "-i", plain, "-f", "1440", "-v", "ALL03", "-N", serial, "::"};
  o.env = {{"TZ", "UTC"}, {"SOURCE_DATE_EPOCH", commit}};
  session::result m = session::run("/usr/bin/mformat", o);
  ASSERT_EQ(m.status, 0) << m.err;
  std::string ours = session::read_file(r.image()).substr(0, 512),
              theirs = session::read_file(plain).substr(0, 512);
  session::remove_tree(dir);
  ASSERT_EQ(theirs.size(), 512u);
  // The jump (to 3Eh) and the parameter block; from 1BEh on.
  EXPECT_TRUE(ours.substr(0, 0x3E) == theirs.substr(0, 0x3E));
  EXPECT_TRUE(ours.substr(0x1BE) == theirs.substr(0x1BE));
  std::string code = ours.substr(0x3E, 0x1BE - 0x3E);
  EXPECT_NE(code, theirs.substr(0x3E, 0x1BE - 0x3E));
  EXPECT_NE(code.find("\r\nNot a system disk: remove it and press a key\r\n"),
            std::string::npos);
}

// The image in drive A: of a PC in QEMU, a blank hard disk after it in the
// boot order. The boot sector says what the disk is and waits; a key with
// the floppy left in boots it again, as DOS's floppies do; with the
// floppy taken out, a key has the BIOS go on to the hard disk.
TEST_F(Release, ImageBootsToItsMessageInQemu) {
  if (!qemu::present()) {
    if (dos::required())
      FAIL() << "QEMU is missing (qemu-system-x86)";
    GTEST_SKIP() << "QEMU is missing (qemu-system-x86)";
  }
  std::string dir = session::temp_dir(), disk = dir + "/disk.img";
  session::write_file(disk, std::string(1 << 20, '\0'));
  const std::string message = "Not a system disk: remove it and press a key",
                    floppy = "Booting from Floppy...",
                    hard_disk = "Booting from Hard Disk...";
  {
    qemu::pc pc(first_->image(), disk);
    if (!pc.running()) {
      std::string why;
      if (!qemu::runs(&why))
        GTEST_SKIP() << "QEMU cannot run on this machine: " << why;
      FAIL() << pc.error();
    }
    std::vector<std::string> s = pc.wait_for(message, 1);
    EXPECT_EQ(qemu::count_rows(s, message), 1) << testing::PrintToString(s);
    EXPECT_EQ(qemu::count_rows(s, floppy), 1) << testing::PrintToString(s);

    pc.key("ret");
    s = pc.wait_for(message, 2);
    EXPECT_EQ(qemu::count_rows(s, message), 2) << testing::PrintToString(s);
    EXPECT_EQ(qemu::count_rows(s, floppy), 2) << testing::PrintToString(s);
    EXPECT_EQ(qemu::count_rows(s, hard_disk), 0) << testing::PrintToString(s);

    pc.eject_floppy();
    pc.key("ret");
    s = pc.wait_for(hard_disk, 1);
    EXPECT_EQ(qemu::count_rows(s, hard_disk), 1) << testing::PrintToString(s);
    EXPECT_EQ(qemu::count_rows(s, message), 2) << testing::PrintToString(s);
    EXPECT_TRUE(pc.running()) << pc.error();
  }
  session::remove_tree(dir);
}

// The sizes the readmes give, measured on the build: in KB (1024 bytes).
double kb(double bytes) { return bytes / 1024; }

double file_kb(const std::string &path) {
  return kb((double)session::read_file(path).size());
}

// A symbol's value, as nm shows it.
double symbol(const std::string &elf, const std::string &name) {
  std::istringstream lines(tool("/usr/bin/nm", {elf}).out);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > name.size() + 1 &&
        line.compare(line.size() - name.size() - 1, std::string::npos,
                     " " + name) == 0)
      return (double)std::stoul(line.substr(0, line.find(' ')), nullptr, 16);
  ADD_FAILURE() << elf << " has no symbol " << name;
  return 0;
}

// The bytes of the code that came from the soft-fp routines, by the
// sections of the link map's memory map.
double softfp_bytes(const std::string &map) {
  std::string text = session::read_file(map);
  std::istringstream lines(text.substr(text.find("Linker script and memory")));
  std::regex section("0x[0-9a-f]+ +0x([0-9a-f]+) softfp/libsoftfp\\.a\\(");
  double bytes = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, section))
      bytes += (double)std::stoul(m[1].str(), nullptr, 16);
  }
  return bytes;
}

// The memory DOS gives a 16-bit program: its PSP, what the .EXE loads and
// the least it asks for beyond that (the MZ header's words 1, 2, 4, 5).
double conventional_bytes(const std::string &exe) {
  std::string h = session::read_file(exe);
  auto word = [&](int i) {
    return (unsigned)(unsigned char)h[2 * i] |
           (unsigned)(unsigned char)h[2 * i + 1] << 8;
  };
  unsigned last = word(1), pages = word(2), header = word(4) * 16;
  unsigned loaded = pages * 512 - (last ? 512 - last : 0) - header;
  return 256 + loaded + word(5) * 16.0;
}

std::vector<double> each_program(int bits,
                                 double (*measure)(const std::string &dir,
                                                   const std::string &name)) {
  std::string dir = bits == 16 ? DOS16_DIR : DOS32_DIR;
  return {measure(dir, "avrprog"), measure(dir, "mcsprog")};
}

std::string upper(std::string s) {
  for (char &c : s)
    c = (char)toupper((unsigned char)c);
  return s;
}

// A figure the readmes give, "about N KB", found by the words around it
// (N, the group of the expression, in text whose blanks and line ends are
// one space each), and the sizes it stands for: each must be within 5 % of
// N.
struct figure {
  bool readme_txt;  // README.TXT of the release, else README.md and docs/
  const char *words;
  std::vector<double> (*sizes)(const release &);
};

const figure kFigures[] = {
    {false, "16-bit `AVRPROG.EXE` \\(about ([0-9.]+) KB\\)",
     [](const release &) {
       return each_program(16, [](const std::string &d, const std::string &n) {
         return file_kb(d + "/" + upper(n) + ".EXE");
       });
     }},
    {false, "the 32-bit ones \\(about ([0-9.]+) KB\\) in `DPMI",
     [](const release &) {
       return each_program(32, [](const std::string &d, const std::string &n) {
         return file_kb(d + "/" + upper(n) + ".EXE");
       });
     }},
    {false, "a ZIP archive of the same files, about ([0-9.]+) KB",
     [](const release &r) { return std::vector<double>{file_kb(r.zip())}; }},
    {false, "about ([0-9.]+) KB of code in each program",
     [](const release &) {
       return each_program(16, [](const std::string &d, const std::string &n) {
         return kb(symbol(d + "/" + n + ".elf", "__code_size"));
       });
     }},
    {false, "about ([0-9.]+) KB of the segment free",
     [](const release &) {
       return each_program(16, [](const std::string &d, const std::string &n) {
         return kb(65536 - symbol(d + "/" + n + ".elf", "__code_size"));
       });
     }},
    {false, "The floating-point routines take about ([0-9.]+) KB",
     [](const release &) {
       return each_program(16, [](const std::string &d, const std::string &n) {
         return kb(softfp_bytes(d + "/" + upper(n) + ".MAP"));
       });
     }},
    {false, "`platform/dos32/stub.S`, about ([0-9.]+) KB\\)",
     [](const release &) {
       return each_program(32, [](const std::string &d, const std::string &n) {
         return kb(symbol(d + "/" + n + ".exe.elf", "image"));
       });
     }},
    {false, "some ([0-9.]+) KB of memory from the host",
     [](const release &) {
       return each_program(32, [](const std::string &d, const std::string &n) {
         return kb(symbol(d + "/" + n + ".elf", "__memory_size"));
       });
     }},
    {true, "in about ([0-9.]+) KB of conventional memory",
     [](const release &) {
       return each_program(16, [](const std::string &d, const std::string &n) {
         return kb(conventional_bytes(d + "/" + upper(n) + ".EXE"));
       });
     }},
    {true, "about ([0-9.]+) KB of memory from it",
     [](const release &) {
       return each_program(32, [](const std::string &d, const std::string &n) {
         return kb(symbol(d + "/" + n + ".elf", "__memory_size"));
       });
     }},
};

// Blanks and line ends (CR LF too) as one space each.
std::string one_line(const std::string &text) {
  return std::regex_replace(text, std::regex("[ \r\n]+"), " ");
}

TEST_F(Release, ReadmesGiveTheBuildsSizes) {
  std::string md = session::read_file(std::string(SOURCE_DIR) + "/README.md");
  for (const auto &e :
       fs::directory_iterator(std::string(SOURCE_DIR) + "/docs"))
    if (e.path().extension() == ".md")
      md.append("\n").append(session::read_file(e.path().string()));
  std::string txt = image_files(*first_)["README.TXT"];
  const std::string texts[] = {one_line(md), one_line(txt)};
  for (const figure &f : kFigures) {
    const char *document = f.readme_txt ? "README.TXT" : "README.md";
    std::smatch m;
    if (!std::regex_search(texts[f.readme_txt], m, std::regex(f.words))) {
      ADD_FAILURE() << document << " does not say \"" << f.words
                    << "\" (the figures of release_test.cpp)";
      continue;
    }
    double said = std::stod(m[1].str());
    for (double size : f.sizes(*first_))
      EXPECT_LE(std::abs(size - said), said * 0.05)
          << document << ": \"" << m.str() << "\", where the build's is "
          << size << " KB";
  }
  // README.TXT's list of the files, each size to the byte.
  for (const std::string &f : kFiles) {
    if (f == "README.TXT")
      continue;
    std::string dos = f;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    std::regex listed("\r\n  " +
                      std::regex_replace(dos, std::regex("[.\\\\]"), "\\$&") +
                      " +[A-Z]+, [0-9]+-bit +([0-9,]+) bytes\r\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(txt, m, listed)) << f;
    EXPECT_EQ(std::regex_replace(m[1].str(), std::regex(","), ""),
              std::to_string(session::read_file(built(f)).size()))
        << m.str();
  }
}

}  // namespace
