// Images to and from files with small fixtures: what the image, the name
// buffer and the disk hold afterwards, and the lines shown.
#include "support/buffer_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/fake/fake_platform.h"
#include "tests/util/pattern.h"
#include "tests/util/session.h"

namespace {

const char kPrompt[] = "ENTER FILE NAME:  ";
const std::string kEsc = "\33", kEnter = "\r";

using session::exists;
using session::read_file;
using session::write_file;

std::string run_shell(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  char buf[256];
  while (p && fgets(buf, sizeof buf, p))
    out += buf;
  if (p)
    pclose(p);
  return out;
}

class BufferFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/all03-files-XXXXXX";
    dir_ = mkdtemp(tmpl);
    fake::reset();
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string path(const char *name) const { return dir_ + "/" + name; }
  void set_name(const std::string &n) {
    snprintf(name_, sizeof name_, "%s", n.c_str());
  }
  // A file of the folder that holds data, its name the one offered.
  void offer(const char *file, const std::string &data) {
    write_file(path(file), data);
    set_name(path(file));
  }
  // Runs the transfer with the keys; returns what it printed after the
  // name prompt's line.
  std::string load(std::vector<uint8_t> *image, const std::string &keys) {
    return run(keys, [&] {
      read_file_to_buf(kPrompt, name_, image->data(), (unsigned)image->size(),
                       0xFF, 0);
    });
  }
  std::string save(const std::vector<uint8_t> &image, const std::string &keys) {
    return run(keys, [&] {
      write_buf_to_file(kPrompt, name_, image.data(), (unsigned)image.size());
    });
  }
  std::string run(const std::string &keys, const std::function<void()> &body) {
    fake::set_keys(keys);
    testing::internal::CaptureStdout();
    int r = fake::run(body);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, -1) << "the transfer asked for more keys than given";
    EXPECT_EQ(fake::keys_left(), 0u);
    // The prompt at row 3, column 0, and the window after it.
    EXPECT_EQ(out.rfind(std::string("\33[3;0H") + kPrompt + "\33[3;18H", 0), 0u)
        << out;
    size_t nl = out.find('\n');
    return nl == std::string::npos ? out : out.substr(nl);
  }
  std::string dir_;
  char name_[NAME_SIZE] = {};
};

std::string image_text(const std::vector<uint8_t> &image) {
  return std::string(image.begin(), image.end());
}

struct load_case {
  const char *file;
  size_t file_size;
  size_t image_size;
  size_t count;
};

TEST_F(BufferFiles, LoadFillsTheRestWithTheFillByte) {
  const load_case cases[] = {
      {"empty.bin", 0, 512, 0},
      {"short.bin", 100, 512, 100},
      {"long.bin", 10000, 8192, 8192},
      {"exact.bin", 512, 512, 512},
  };
  for (const load_case &c : cases) {
    std::string data = pattern::unerased(c.file_size, 0);
    offer(c.file, data);
    std::vector<uint8_t> image(c.image_size, 0x00);
    std::string out = load(&image, kEnter);
    EXPECT_EQ(out, "\nReading from disk...\nReaded " + std::to_string(c.count) +
                       " bytes of data\n")
        << c.file;
    std::string want =
        data.substr(0, c.count) + std::string(c.image_size - c.count, '\xFF');
    EXPECT_EQ(image_text(image), want) << c.file;
    EXPECT_EQ(std::string(name_), path(c.file));
  }
}

struct records_case {
  const char *file;
  std::string text;
  std::string shown;  // after "Reading from disk...\n"; NAME for the name
  std::map<size_t, uint8_t> bytes;  // the image's bytes that are not 0xFF
  bool raw;                         // the image is the file's bytes
};

// Records files put their bytes at their addresses and say what they are;
// one that is wrong anywhere leaves only the fill byte and names the line.
// Records come with a byte-order mark, blank lines and blanks around them,
// in lower case. A file that is text but no records is read raw, and that
// is said too.
TEST_F(BufferFiles, RecordsFilesAndWhatTheLoadSays) {
  const records_case cases[] = {
      {"data.hex",
       ":03001000010203E7\r\n:00000001FF\r\n",
       "Intel HEX file: data from 0010 to 0012\nReaded 3 bytes of data\n",
       {{0x10, 1}, {0x11, 2}, {0x12, 3}},
       false},
      {"data.s19",
       "S00600004844521B\nS1050100AB004E\nS9030000FC\n",
       "S-record file: data from 0100 to 0101\nReaded 2 bytes of data\n",
       {{0x100, 0xAB}, {0x101, 0x00}},
       false},
      {"end.hex",
       ":00000001FF\n",
       "Intel HEX file: no data\nReaded 0 bytes of data\n",
       {},
       false},
      {"checksum.hex",
       ":0100000001FE\n:0100010002FD\n:00000001FF\n",
       "Error in Intel HEX file (NAME), line 2:\nbad checksum!\n",
       {},
       false},
      {"past.hex",
       ":0100000001FE\n:0102000002FB\n:00000001FF\n",
       "Error in Intel HEX file (NAME), line 2:\ndata at 0200, past the end of "
       "the image!\n",
       {},
       false},
      {"type.s19",
       "S1040000FFFC\nS4030000FC\n",
       "Error in S-record file (NAME), line 2:\nunknown record type S4!\n",
       {},
       false},
      {"no_end.hex",
       ":0100000001FE\n",
       "Error in Intel HEX file (NAME), line 1:\nthe file ends after this "
       "line, "
       "without an end record!\n",
       {},
       false},
      {"looks.hex",
       ":0100000001FF\n:00000001FF\n",
       "Error in Intel HEX file (NAME), line 1:\nbad checksum!\n",
       {},
       false},
      {"bom.hex",
       "\xEF\xBB\xBF\r\n  :03001000010203E7\r\n:00000001FF\r\n",
       "Intel HEX file: data from 0010 to 0012\nReaded 3 bytes of data\n",
       {{0x10, 1}, {0x11, 2}, {0x12, 3}},
       false},
      {"blanks.hex",
       ":03001000010203E7  \n:00000001FF\t \n  \x1A",
       "Intel HEX file: data from 0010 to 0012\nReaded 3 bytes of data\n",
       {{0x10, 1}, {0x11, 2}, {0x12, 3}},
       false},
      {"lower.s19",
       "s00600004844521b\ns1050100ab004e\ns5030001fb\n",
       "S-record file: data from 0100 to 0101\nReaded 2 bytes of data\n",
       {{0x100, 0xAB}, {0x101, 0x00}},
       false},
      {"text.txt",
       "\xEF\xBB\xBFThis is no image.\r\n:10 0000\t\x1A",
       "The file is text, but holds no records: read as raw binary\n"
       "Readed 32 bytes of data\n",
       {},
       true},
      {"colon.bin",
       std::string(":\x01\x00\xC3\x0D\x0A\xFF\x3A", 8),
       "Readed 8 bytes of data\n",
       {},
       true},
      {"empty.hex", "", "Readed 0 bytes of data\n", {}, true},
  };
  for (const records_case &c : cases) {
    write_file(path(c.file), c.text);
    set_name(path(c.file));
    std::vector<uint8_t> image(512, 0x00);
    std::string shown = c.shown;
    size_t at = shown.find("NAME");
    if (at != std::string::npos)
      shown.replace(at, 4, path(c.file));
    EXPECT_EQ(load(&image, kEnter), "\nReading from disk...\n" + shown)
        << c.file;
    std::string want(512, '\xFF');
    if (c.raw)
      want.replace(0, c.text.size(), c.text);
    for (const auto &b : c.bytes)
      want[b.first] = (char)b.second;
    EXPECT_EQ(image_text(image), want) << c.file;
  }
}

// avrprog's EEPROM where avr-gcc keeps it: taken from there as 0, and the
// load says where the data lay in the file.
TEST_F(BufferFiles, AnAliasMovesTheDataToZero) {
  offer("eeprom.hex",
        ":02000004008179\n:02000000AB0152\n:0201FE001234B9\n:00000001FF\n");
  std::vector<uint8_t> image(512, 0x00);
  std::string out = run(kEnter, [&] {
    read_file_to_buf(kPrompt, name_, image.data(), 512, 0xFF, 0x810000);
  });
  EXPECT_EQ(out,
            "\nReading from disk...\nIntel HEX file: data from 0000 to 01ff, "
            "at 810000 to 8101ff in the file\nReaded 4 bytes of data\n");
  std::string want(512, '\xFF');
  want[0] = '\xAB';
  want[1] = '\x01';
  want[0x1FE] = '\x12';
  want[0x1FF] = '\x34';
  EXPECT_EQ(image_text(image), want);
}

struct save_case {
  const char *name;
  const char *old;  // nullptr: no file of the name
  bool dos;         // lines ended as DOS ends them
  const char *said;
  const char *text;  // the file afterwards; nullptr: the raw image
};

// A save writes records where the name's file holds records or its name
// says so, raw bytes elsewhere; records of the whole image, which read back
// to the same image.
TEST_F(BufferFiles, ASaveKeepsTheFormat) {
  std::vector<uint8_t> image(32, 0xFF);
  image[0] = 0x02;
  image[0x1F] = 0x0D;
  const char *intel =
      ":1000000002FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD\n"
      ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0DE2\n"
      ":00000001FF\n";
  const char *motorola =
      "S0030000FC\r\n"
      "S113000002FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF9\r\n"
      "S1130010FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0DDE\r\n"
      "S9030000FC\r\n";
  const std::string intel_said =
      "Intel HEX file: data from 0000 to 001f\nWrited 32 bytes of data\n";
  const std::string motorola_said =
      "S-record file: data from 0000 to 001f\nWrited 32 bytes of data\n";
  const std::string raw_said = "Writed 32 bytes of data\n";
  const save_case cases[] = {
      {"new.hex", nullptr, false, intel_said.c_str(), intel},
      {"NEW.S19", nullptr, true, motorola_said.c_str(), motorola},
      {"blink.ihx", ":00000001FF\n", false, intel_said.c_str(), intel},
      {"flash.bin", "S9030000FC\n", true, motorola_said.c_str(), motorola},
      {"flash.mot", "\x02\x00\x06", true, motorola_said.c_str(), motorola},
      {"flash90.bin", "\x02\x00\x06", false, raw_said.c_str(), nullptr},
      {"text.bin", "Hello\n", false, raw_said.c_str(), nullptr},
      {"flash90.bin", nullptr, true, raw_said.c_str(), nullptr},
  };
  for (const save_case &c : cases) {
    unlink(path(c.name).c_str());
    if (c.old)
      write_file(path(c.name), c.old);
    set_name(path(c.name));
    fake::end_lines_as_dos(c.dos);
    EXPECT_EQ(save(image, kEnter),
              std::string("\nWriting to disk...\n") + c.said)
        << c.name;
    std::string text = read_file(path(c.name));
    EXPECT_EQ(text, c.text ? c.text : image_text(image)) << c.name;
    std::vector<uint8_t> back(32, 0x00);
    load(&back, kEnter);
    EXPECT_EQ(back, image) << c.name;
    fake::end_lines_as_dos(false);
  }
}

TEST_F(BufferFiles, MissingFileLeavesTheImageBlankAndKeepsTheName) {
  set_name(path("old.bin"));
  std::vector<uint8_t> image(512, 0x00);
  // The offered name is edited: "old" gives way to "new".
  std::string out = load(&image, std::string(7, '\b') + "new.bin" + kEnter);
  std::string name = path("new.bin");
  EXPECT_EQ(out,
            "\nReading from disk...\nError opening file (" + name + ")!\n");
  EXPECT_EQ(image_text(image), std::string(512, '\xFF'));
  EXPECT_EQ(std::string(name_), name);
  EXPECT_FALSE(exists(name));
  // The confirmed name is offered again next time.
  save(image, kEnter);
  EXPECT_EQ(read_file(name), std::string(512, '\xFF'));
}

// Names that are no regular file are refused at once, before anything
// could block on them or take their place; the devices a user names on
// purpose are read and written in place.
TEST_F(BufferFiles, OnlyFilesAndTheNullAndFullDevicesAreOpened) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  for (const std::string &name :
       {dir_, path("fifo"), std::string("/dev/zero")}) {
    set_name(name);
    std::vector<uint8_t> image(512, 0x00);
    EXPECT_EQ(load(&image, kEnter),
              "\nReading from disk...\nError opening file (" + name + ")!\n");
    EXPECT_EQ(image_text(image), std::string(512, '\xFF'));
    EXPECT_EQ(save(image, kEnter),
              "\nWriting to disk...\nError opening file (" + name + ")!\n");
  }
  struct stat st;
  ASSERT_EQ(stat(path("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  set_name("/dev/null");
  std::vector<uint8_t> image(512, 0x00);
  EXPECT_EQ(load(&image, kEnter),
            "\nReading from disk...\nReaded 0 bytes of data\n");
  EXPECT_EQ(save(image, kEnter),
            "\nWriting to disk...\nWrited 512 bytes of data\n");
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A save that cannot be completed (here the file-size limit, as a full
// disk would) leaves the old file as it was and no new file beside it:
// the new copy does not fit, and neither does the image in place.
TEST_F(BufferFiles, FailedSaveKeepsTheOldFile) {
  std::string old = pattern::unerased(3000, 0);
  offer("image.bin", old);
  std::vector<uint8_t> image(8192, 0x42);
  // Only the soft limit: a lowered hard limit could not be raised again,
  // and the tests after this one run in the same process.
  struct rlimit found;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &found), 0);
  struct rlimit small = {1000, found.rlim_max};
  sighandler_t xfsz = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string out = save(image, kEnter);
  setrlimit(RLIMIT_FSIZE, &found);
  signal(SIGXFSZ, xfsz);
  // No count: none of the new bytes is in the file.
  EXPECT_EQ(out, "\nWriting to disk...\nError writing file (" +
                     path("image.bin") +
                     ")!\nThere is no room on the disk for it!\nThe file " +
                     path("image.bin") + " is left as it was!\n");
  EXPECT_EQ(read_file(path("image.bin")), old);
  std::string left = run_shell("ls -A '" + dir_ + "'");
  EXPECT_EQ(left, "image.bin\n");
}

// A link stays a link: the file it names is replaced.
TEST_F(BufferFiles, SaveThroughALinkReplacesItsTarget) {
  write_file(path("target.bin"), "old");
  ASSERT_EQ(symlink("target.bin", path("link.bin").c_str()), 0);
  set_name(path("link.bin"));
  std::vector<uint8_t> image(16, 0x33);
  EXPECT_EQ(save(image, kEnter),
            "\nWriting to disk...\nWrited 16 bytes of data\n");
  EXPECT_EQ(read_file(path("target.bin")), std::string(16, '\x33'));
  struct stat st;
  ASSERT_EQ(lstat(path("link.bin").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A name that the prompt could not take whole is refused as Esc is, with
// the first key it did not take named and the name shown as the window
// showed it: nothing is read or written under a name the user did not see.
TEST_F(BufferFiles, ANameNotTakenWholeIsRefused) {
  offer("keep.bin", "old");
  std::string folder = dir_ + "/";
  const std::string error = "\n\b* ALL03 Error - File name refused, ";
  const struct {
    std::string keys, said;
  } cases[] = {
      {std::string(8, '\b') + "caf\xC3\xA9.bin" + kEnter,
       error + "the prompt does not take the key C3h!\n" + folder +
           "caf.bin\n"},
      {std::string(8, '\b') + "a\tb.bin" + kEnter,
       error + "the prompt does not take the key Tab!\n" + folder + "ab.bin\n"},
      {std::string(8, '\b') + "a\x15" + "b\x7f" + "c.bin" + kEnter,
       error + "the prompt does not take the key Ctrl-U!\n" + folder +
           "abc.bin\n"},
      {std::string(8, '\b') + "\x1f\x7f" + kEnter,
       error + "the prompt does not take the key Ctrl-_!\n" + folder + "\n"},
      {std::string(8, '\b') + "\x7f" + kEnter,
       error + "the prompt does not take the key 7Fh!\n" + folder + "\n"},
      {std::string(8, '\b') + std::string(80, 'x') + kEnter,
       error + "longer than 79 characters!\n" +
           (folder + std::string(80, 'x')).substr(0, 79) + "\n"},
  };
  for (const auto &c : cases) {
    std::vector<uint8_t> image(512, 0x12);
    EXPECT_EQ(save(image, c.keys), "\n" + c.said);
    EXPECT_EQ(load(&image, c.keys), "\n" + c.said);
    EXPECT_EQ(image_text(image), std::string(512, '\x12'));
    EXPECT_EQ(std::string(name_), path("keep.bin"));
    EXPECT_EQ(run_shell("ls -A '" + dir_ + "'"), "keep.bin\n");
  }
}

// Where the platform's names hold the code page's letters (DOS), an
// offered name with bytes 80h-FFh is shown and taken as it is; a key of
// such a byte is still none the prompt takes.
TEST_F(BufferFiles, CodePageLettersOfAnOfferedName) {
  fake::set_code_page_names(true);
  std::string name = dir_ + "/M\x9ALLER.BIN";
  write_file(name, "\x01\x02\x03");
  set_name(name);
  std::vector<uint8_t> image(3, 0);
  EXPECT_EQ(load(&image, kEnter),
            "\nReading from disk...\nReaded 3 bytes of data\n");
  EXPECT_EQ(image_text(image), "\x01\x02\x03");
  set_name(name);
  fake::set_code_page_names(true);
  EXPECT_EQ(load(&image, "\x81" + kEnter),
            "\n\n\b* ALL03 Error - File name refused, the prompt does not "
            "take the key 81h!\n" +
                name + "\n");
}

TEST_F(BufferFiles, EscTouchesNothing) {
  std::string data = pattern::unerased(300, 0);
  offer("keep.bin", data);
  std::vector<uint8_t> image(512, 0x12);
  std::string out = load(&image, "xyz" + kEsc);
  EXPECT_EQ(out, "\n");
  EXPECT_EQ(image_text(image), std::string(512, '\x12'));
  EXPECT_EQ(std::string(name_), path("keep.bin"));

  out = save(image, std::string(3, '\b') + "new" + kEsc);
  EXPECT_EQ(out, "\n");
  EXPECT_EQ(read_file(path("keep.bin")), data);
  EXPECT_FALSE(exists(path("keep.new")));
  EXPECT_EQ(std::string(name_), path("keep.bin"));
}

TEST_F(BufferFiles, SaveReplacesALongerFileCompletely) {
  offer("image.bin", std::string(10000, 'x'));
  std::vector<uint8_t> image(512);
  std::string data = pattern::unerased(512, 0);
  std::copy(data.begin(), data.end(), image.begin());
  std::string out = save(image, kEnter);
  EXPECT_EQ(out, "\nWriting to disk...\nWrited 512 bytes of data\n");
  EXPECT_EQ(read_file(path("image.bin")), data);
}

TEST_F(BufferFiles, LineEndAndEndOfFileBytesSurvive) {
  const std::string bytes("\x0D\x0A\x1A\x00\x0A\x0D\x1A\xFF\x0D\x0D", 10);
  // Filled first and then overwritten: GCC 12 at -O3 takes the growth of
  // a 10-byte vector for a copy beyond its end.
  std::vector<uint8_t> image(8192, 0x1A);
  std::copy(bytes.begin(), bytes.end(), image.begin());
  set_name(path("crlf.bin"));
  save(image, kEnter);
  EXPECT_EQ(read_file(path("crlf.bin")), image_text(image));
  std::vector<uint8_t> back(8192, 0x00);
  std::string out = load(&back, kEnter);
  EXPECT_EQ(out, "\nReading from disk...\nReaded 8192 bytes of data\n");
  EXPECT_EQ(back, image);
}

TEST_F(BufferFiles, FailedSavesAreReported) {
  std::vector<uint8_t> image(8192, 0x55);
  // A full disk takes nothing.
  set_name("/dev/full");
  for (size_t size : {8192u, 512u}) {
    image.resize(size);
    std::string out = save(image, kEnter);
    EXPECT_EQ(out,
              "\nWriting to disk...\nWrited 0 bytes of data\n"
              "Error writing file (/dev/full)!\n");
  }
  // A file that cannot be created.
  set_name(path("no/such/dir.bin"));
  std::string out = save(image, kEnter);
  EXPECT_EQ(out, "\nWriting to disk...\nError opening file (" +
                     path("no/such/dir.bin") + ")!\n");
}

}  // namespace
