// avrprog's menu keys 2 to 5 (images to and from files) and the hidden
// timing test, run as a user runs them, with small files on disk.
#include <gtest/gtest.h>
#include <stdio.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/util/programs.h"
#include "tests/util/screens.h"
#include "tests/util/session.h"
#include "tests/util/typed_keys.h"

namespace {

using keys::bs;
using keys::file_cmd;
using keys::file_esc;
using screens::kReadEepromFile;
using screens::kReadFlashFile;
using screens::kWriteEepromFile;
using screens::kWriteFlashFile;

// n bytes with the line-end and end-of-file bytes among them.
std::string line_end_bytes(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; i++)
    s += "\x0D\x0A\x1A\x00\x7F\xFF\x01"[i % 7];
  return s;
}

struct run_in_dir {
  std::string dir = session::temp_dir();
  session::result run(std::vector<std::string> args, const std::string &keys) {
    args.insert(args.begin(), "-s");
    session::result r =
        session::run_in_folder(AVRPROG_BIN,
                               {.args = args, .keys = keys + "q", .dir = dir})
            .r;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r;
  }
  std::string file(const std::string &name) const {
    return session::read_file(dir + "/" + name);
  }
  void put(const std::string &name, const std::string &data) const {
    session::write_file(dir + "/" + name, data);
  }
};

// The screen of one command as its last redraw left it: the heading, the
// prompt at row 3, column 0, the 40 cells of the window after it, the
// cursor's cell, and the lines after the prompt's.
struct command_screen {
  std::string heading, window, lines;
  int cursor = -1;
  bool operator==(const command_screen &o) const {
    return heading == o.heading && window == o.window && lines == o.lines &&
           cursor == o.cursor;
  }
};

std::ostream &operator<<(std::ostream &os, const command_screen &c) {
  return os << "heading [" << c.heading << "] window [" << c.window
            << "] cursor " << c.cursor << " lines [" << c.lines << "]";
}

command_screen parse(const std::string &screen) {
  command_screen c;
  const std::string prompt = "\33[3;0HENTER FILE NAME:  ", redraw = "\33[3;18H";
  size_t p = screen.find(prompt), last = screen.rfind(redraw);
  if (p == std::string::npos || last == std::string::npos || last < p)
    return c;
  c.heading = screen.substr(0, p);
  c.window = screen.substr(last + redraw.size(), 40);
  size_t tail = last + redraw.size() + 40;
  size_t h = screen.find('H', tail);
  if (sscanf(screen.c_str() + tail, "\33[3;%dH", &c.cursor) == 1)
    c.cursor -= 18;
  c.lines = screen.substr(h + 1);
  return c;
}

command_screen expect(const std::string &heading, const std::string &text,
                      int cursor, const std::string &lines) {
  command_screen c;
  c.heading = heading;
  c.window = text + std::string(40 - text.size(), ' ');
  c.cursor = cursor;
  c.lines = lines + "Press <ENTER>\n";
  return c;
}

TEST(AvrFiles, DefaultNamesAndZeroImages) {
  run_in_dir d;
  session::result r = d.run({}, "3\r\r5\r\r");
  std::vector<std::string> s = session::screens(r.out);
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(parse(s[2]), expect(kWriteFlashFile, "flash90.bin", 11,
                                "\nWriting to disk...\n"
                                "Writed 8192 bytes of data\n"));
  EXPECT_EQ(parse(s[4]), expect(kWriteEepromFile, "eeprom90.bin", 12,
                                "\nWriting to disk...\n"
                                "Writed 512 bytes of data\n"));
  EXPECT_EQ(d.file("flash90.bin"), std::string(8192, '\0'));
  EXPECT_EQ(d.file("eeprom90.bin"), std::string(512, '\0'));
}

TEST(AvrFiles, CommandLineNameLoadedAndSavedUnderANewName) {
  run_in_dir d;
  d.put("prog.bin", line_end_bytes(100));
  session::result r =
      d.run({"prog.bin"}, file_cmd('2') + file_cmd('3', 8, "out.bin"));
  std::vector<std::string> s = session::screens(r.out);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(parse(s[2]), expect(kReadFlashFile, "prog.bin", 8,
                                "\nReading from disk...\n"
                                "Readed 100 bytes of data\n"));
  EXPECT_EQ(d.file("out.bin"), line_end_bytes(100) + std::string(8092, '\xFF'));
  EXPECT_EQ(d.file("prog.bin"), line_end_bytes(100));
}

TEST(AvrFiles, LongerFilesGiveTheirFirstBytes) {
  run_in_dir d;
  d.put("eeprom90.bin", line_end_bytes(600));
  d.put("flash90.bin", line_end_bytes(10000));
  session::result r =
      d.run({}, file_cmd('4') + file_cmd('5', 12, "e2.bin") + file_cmd('2') +
                    file_cmd('3', 11, "f2.bin"));
  EXPECT_NE(r.out.find("Readed 512 bytes of data\n"), std::string::npos);
  EXPECT_NE(r.out.find("Readed 8192 bytes of data\n"), std::string::npos);
  EXPECT_EQ(d.file("e2.bin"), line_end_bytes(600).substr(0, 512));
  EXPECT_EQ(d.file("f2.bin"), line_end_bytes(10000).substr(0, 8192));
  EXPECT_EQ(d.file("eeprom90.bin"), line_end_bytes(600));
  EXPECT_EQ(d.file("flash90.bin"), line_end_bytes(10000));
}

TEST(AvrFiles, MissingFileBlanksTheImageAndItsNameIsOfferedAgain) {
  run_in_dir d;
  session::result r = d.run({}, file_cmd('2', 11, "new.bin") + file_cmd('3'));
  std::vector<std::string> s = session::screens(r.out);
  ASSERT_GE(s.size(), 5u);
  EXPECT_EQ(parse(s[2]), expect(kReadFlashFile, "new.bin", 7,
                                "\nReading from disk...\n"
                                "Error opening file (new.bin)!\n"));
  EXPECT_EQ(parse(s[4]), expect(kWriteFlashFile, "new.bin", 7,
                                "\nWriting to disk...\n"
                                "Writed 8192 bytes of data\n"));
  EXPECT_EQ(d.file("new.bin"), std::string(8192, '\xFF'));
}

TEST(AvrFiles, EscLeavesImageNameAndDiskAlone) {
  run_in_dir d;
  d.put("flash90.bin", line_end_bytes(50));
  d.put("eeprom90.bin", line_end_bytes(60));
  session::result r =
      d.run({}, file_esc('2', bs(3)) + file_esc('4', "x") + file_esc('3', "") +
                    file_esc('5', "") + file_cmd('3', 11, "f.bin") +
                    file_cmd('5', 12, "e.bin"));
  std::vector<std::string> s = session::screens(r.out);
  ASSERT_GE(s.size(), 9u);
  // Only the prompt line's newline follows Esc.
  EXPECT_EQ(parse(s[2]), expect(kReadFlashFile, "flash90.", 8, "\n"));
  EXPECT_EQ(parse(s[4]), expect(kReadEepromFile, "eeprom90.binx", 13, "\n"));
  EXPECT_EQ(parse(s[6]), expect(kWriteFlashFile, "flash90.bin", 11, "\n"));
  EXPECT_EQ(parse(s[8]), expect(kWriteEepromFile, "eeprom90.bin", 12, "\n"));
  // No fill happened: the images are still all zero.
  EXPECT_EQ(d.file("f.bin"), std::string(8192, '\0'));
  EXPECT_EQ(d.file("e.bin"), std::string(512, '\0'));
  EXPECT_EQ(d.file("flash90.bin"), line_end_bytes(50));
  EXPECT_EQ(d.file("eeprom90.bin"), line_end_bytes(60));
}

TEST(AvrFiles, FullDiskIsAFailedSave) {
  run_in_dir d;
  session::result r = d.run({}, file_cmd('5', 12, "/dev/full"));
  std::vector<std::string> s = session::screens(r.out);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(parse(s[2]), expect(kWriteEepromFile, "/dev/full", 9,
                                "\nWriting to disk...\n"
                                "Writed 0 bytes of data\n"
                                "Error writing file (/dev/full)!\n"));
}

// A command-line name that the prompt could not show whole (more than its
// 79 characters, or a byte it does not take) is refused with the name
// shown, before anything is touched: no screen, no port, no file.
TEST(AvrFiles, CommandLineNamesThePromptCannotShowAreRefused) {
  std::string name;
  for (int i = 0; i < 300; i++)
    name += (char)('a' + i % 26);
  const std::string error = "\n\b* ALL03 Error - File name refused, ";
  const std::string longer = error + "longer than 79 characters!\n";
  const std::string character =
      error + "a character the name prompt does not take!\n";
  const struct {
    std::string arg, said;
  } cases[] = {
      {name, longer + name.substr(0, 79) + "\n" + name.substr(79, 79) + "\n" +
                 name.substr(158, 79) + "\n" + name.substr(237) + "\n"},
      {name.substr(0, 80),
       longer + name.substr(0, 79) + "\n" + name.substr(79, 1) + "\n"},
      {"caf\xC3\xA9.bin", character + "caf\\xc3\\xa9.bin\n"},
      {"a\tb.bin", character + "a\\x09b.bin\n"},
      // A byte shown as \xHH is not cut at the end of a line.
      {std::string(77, 'a') + "\x01",
       character + std::string(77, 'a') + "\n\\x01\n"},
  };
  for (const auto &c : cases) {
    session::folder_result f = session::run_in_folder(
        AVRPROG_BIN, {.args = {"-s", c.arg}, .keys = "3\r\rq", .trace = "t"});
    EXPECT_EQ(f.r.status, 2) << c.arg;
    EXPECT_EQ(f.r.out, c.said);
    EXPECT_EQ(f.trace, "") << "no port is touched";
    EXPECT_FALSE(session::exists(f.path(c.arg.substr(0, 79))));
    session::remove_tree(f.dir);
  }
  // The name of 79 characters is the longest the prompt holds.
  run_in_dir d;
  session::result r = d.run({name.substr(0, 79)}, "3\r\r");
  EXPECT_NE(r.out.find("Writed 8192 bytes of data"), std::string::npos);
  EXPECT_TRUE(session::exists(d.dir + "/" + name.substr(0, 79)));
}

TEST(TimingKey, ThirtySecondsOnTheVirtualClock) {
  session::result r = programs::avrprog({}, "{\r\rq");
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> s = session::screens(r.out);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[2], screens::timing_test("43223.846154", "43253.571429",
                                       "29.725275", "-0.9") +
                      screens::kPressEnter);
}

TEST(TimingKey, NothingWithoutTheSpeedTest) {
  run_in_dir d;
  session::result r = d.run({}, "{\r");
  std::vector<std::string> s = session::screens(r.out);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_NE(s[1].find("Enter command: {\nPress <ENTER>\n"), std::string::npos);
}

}  // namespace
