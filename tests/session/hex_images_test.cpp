// From a compiler's output to a programmed chip, as a user goes: the test
// programs of tests/firmware (SDCC's .ihx for the AT89C52 and AT89C55,
// avr-objcopy's Intel HEX and S-records for the AT90S8515) loaded, the
// chip erased, programmed and verified on the default settings. The
// AT89C5x's code taken out of the chip file runs in uCsim (s51) and greets
// on its serial port; the AT90S8515's flash and EEPROM equal the binary
// avr-objcopy makes of the same program. The same flash as other tools and
// editors write records gives the same image; a save onto a records file
// or name writes records that give it again, and srecord's tools read.
// Broken files made from the same output are refused and leave the image
// blank.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/util/session.h"
#include "tests/util/typed_keys.h"

namespace {

using keys::bs;
using keys::cmd;
using keys::file_cmd;

// ./test installs SDCC and avr-gcc and so needs the test programs; a build
// without them skips these tests.
bool have_firmware() {
  if (FIRMWARE_BUILT)
    return true;
  if (getenv("ALL03_DOS_REQUIRED"))
    ADD_FAILURE() << "the test programs of tests/firmware are not built";
  return false;
}

std::string firmware(const std::string &name) {
  return session::read_file(std::string(FIRMWARE_DIR) + "/" + name);
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  return lines;
}

// The data bytes of an Intel HEX file: the byte counts of its data records.
int data_bytes(const std::string &ihx) {
  int n = 0;
  for (const std::string &l : lines_of(ihx))
    if (l.size() > 9 && l[0] == ':' && l.substr(7, 2) == "00")
      n += (int)strtol(l.substr(1, 2).c_str(), nullptr, 16);
  return n;
}

// The number of the first line of greeting55.ihx with data at 2800h.
int first_line_at_2800(const std::string &ihx) {
  std::vector<std::string> lines = lines_of(ihx);
  for (size_t i = 0; i < lines.size(); i++)
    if (lines[i].size() > 9 && lines[i].substr(3, 4) == "2800")
      return (int)i + 1;
  return 0;
}

// Runs the code bytes in s51 (an 8052 with an 11.0592 MHz crystal, its
// simulator interface where the program's stop command goes) and returns
// what the program sent on its serial port.
std::string run_in_s51(const std::string &code) {
  std::string dir = session::temp_dir();
  session::write_file(dir + "/code.bin", code);
  std::string cmd = "cd '" + dir +
                    "' && objcopy -I binary -O ihex code.bin code.ihx && "
                    "timeout 60 s51 -t 8052 -X 11.0592M -I if=xram[0xffff] "
                    "-S out=serial.txt -G code.ihx </dev/null >s51.log 2>&1";
  EXPECT_EQ(system(cmd.c_str()), 0) << session::read_file(dir + "/s51.log");
  std::string out = session::exists(dir + "/serial.txt")
                        ? session::read_file(dir + "/serial.txt")
                        : "";
  session::remove_tree(dir);
  return out;
}

const size_t kCodeBytes52 = 8192, kCodeBytes55 = 20480;

// The code bytes of an AT89C5x chip file: after the header line, before
// the lock-bit byte.
std::string chip_code(const std::string &chip_file, size_t bytes) {
  size_t header = chip_file.find('\n') + 1;
  EXPECT_EQ(chip_file.size(), header + bytes + 1);
  return chip_file.substr(header, bytes);
}

// Load (the offered name taken back), erase, program, verify.
std::string mcs_keys(const std::string &file) {
  return file_cmd('2', 11, file) + cmd('E') + cmd('P') + cmd('V') + "q";
}

struct greeting_case {
  const char *chip;
  std::vector<std::string> args;
  const char *file;
  size_t code_bytes;
  const char *greeting;
};

TEST(HexImages, SdccProgramsRunAfterMcsprogProgrammedThem) {
  if (!have_firmware())
    GTEST_SKIP() << "SDCC or avr-gcc is missing";
  const greeting_case cases[] = {
      {"at89c52",
       {},
       "greeting52.ihx",
       kCodeBytes52,
       "Hello from the AT89C52\r\n"},
      {"at89c55",
       {"-55"},
       "greeting55.ihx",
       kCodeBytes55,
       "Hello from the AT89C55\r\n"},
  };
  for (const greeting_case &c : cases) {
    std::string ihx = firmware(c.file);
    session::folder_result o =
        session::run_in_folder(MCSPROG_BIN, {.args = c.args,
                                             .keys = mcs_keys(c.file),
                                             .env = {{"ALL03_CHIP", c.chip}},
                                             .files = {{c.file, ihx}},
                                             .chip_file = "chip"});
    EXPECT_EQ(o.r.status, 0) << c.file;
    EXPECT_EQ(o.r.err, "") << c.file;
    EXPECT_NE(o.r.out.find("Reading from disk...\nIntel HEX file: data from "
                           "0000 to "),
              std::string::npos)
        << c.file;
    EXPECT_NE(o.r.out.find("Readed " + std::to_string(data_bytes(ihx)) +
                           " bytes of data\n"),
              std::string::npos)
        << c.file;
    EXPECT_NE(o.r.out.find("Errors: 0\n"), std::string::npos) << c.file;
    std::string code = chip_code(o.file("chip"), c.code_bytes);
    EXPECT_EQ(run_in_s51(code), c.greeting) << c.file;
    session::remove_tree(o.dir);
  }
}

TEST(HexImages, TheAt89c55ProgramIsRefusedByTheAt89c52Range) {
  if (!have_firmware())
    GTEST_SKIP() << "SDCC or avr-gcc is missing";
  std::string ihx = firmware("greeting55.ihx");
  int high = first_line_at_2800(ihx);
  ASSERT_GT(high, 0);
  session::folder_result o = session::run_in_folder(
      MCSPROG_BIN,
      {.args = {"-s"},
       .keys = file_cmd('2', 11, "g.ihx") + file_cmd('3', 5, "saved") + "q",
       .files = {{"g.ihx", ihx}}});
  EXPECT_NE(o.r.out.find("Error in Intel HEX file (g.ihx), line " +
                         std::to_string(high) +
                         ":\ndata at 2800, past the end of the image!\n"),
            std::string::npos)
      << o.r.out;
  EXPECT_EQ(o.file("saved"), std::string(kCodeBytes52, '\xff'));
  session::remove_tree(o.dir);
}

// avr-objcopy's binary of the flash or EEPROM, as the chip holds it: the
// erased state after the program.
std::string as_chip(const std::string &bin, size_t size) {
  std::string s = bin;
  s.resize(size, '\xff');
  return s;
}

TEST(HexImages, AvrGccFilesGiveTheChipTheToolchainsBinary) {
  if (!have_firmware())
    GTEST_SKIP() << "SDCC or avr-gcc is missing";
  std::string flash_bin = firmware("flash.bin"),
              eeprom_bin = firmware("eeprom.bin");
  // The flash from Intel HEX, verified; from S-records, verified against
  // the same chip; the EEPROM from Intel HEX.
  std::string keys = file_cmd('2', 11, "flash.hex") + cmd('E') + cmd('P') +
                     cmd('V') + file_cmd('2', 9, "flash.srec") + cmd('V') +
                     file_cmd('4', 12, "eeprom.hex") + cmd('F') + cmd('U') +
                     "q";
  session::folder_result o = session::run_in_folder(
      AVRPROG_BIN, {.keys = keys,
                    .files = {{"flash.hex", firmware("flash.hex")},
                              {"flash.srec", firmware("flash.srec")},
                              {"eeprom.hex", firmware("eeprom.hex")}},
                    .chip_file = "chip"});
  EXPECT_EQ(o.r.status, 0);
  EXPECT_EQ(o.r.err, "");
  const std::string flash_count =
      "Readed " + std::to_string(flash_bin.size()) + " bytes of data\n";
  EXPECT_NE(o.r.out.find("Intel HEX file: data from 0000 to "),
            std::string::npos);
  EXPECT_NE(o.r.out.find("S-record file: data from 0000 to "),
            std::string::npos);
  EXPECT_NE(o.r.out.find(flash_count), std::string::npos);
  EXPECT_NE(o.r.out.find("Readed " + std::to_string(eeprom_bin.size()) +
                         " bytes of data\n"),
            std::string::npos);
  size_t errors = 0;
  for (size_t at = o.r.out.find("Errors: 0\n"); at != std::string::npos;
       at = o.r.out.find("Errors: 0\n", at + 1))
    errors++;
  EXPECT_EQ(errors, 3u) << o.r.out;
  std::string chip = o.file("chip");
  size_t header = chip.find('\n') + 1;
  ASSERT_EQ(chip.size(), header + 8192 + 512 + 2);
  EXPECT_TRUE(chip.substr(header, 8192) == as_chip(flash_bin, 8192));
  EXPECT_TRUE(chip.substr(header + 8192, 512) == as_chip(eeprom_bin, 512));
  session::remove_tree(o.dir);
}

// The EEPROM as avr-objcopy writes it unless told otherwise, at 810000h
// where avr-gcc keeps it: taken from there as EEPROM address 0, and said;
// programmed and verified, the chip holds avr-objcopy's binary of it. The
// flash keeps its addresses: avr-objcopy's file of both is refused there.
TEST(HexImages, TheEepromWhereAvrGccKeepsItIsTakenFromZero) {
  if (!have_firmware())
    GTEST_SKIP() << "SDCC or avr-gcc is missing";
  std::string eeprom_bin = firmware("eeprom.bin");
  char range[64];
  snprintf(range, sizeof range,
           "data from 0000 to %04zx, at 810000 to %zx in the file\n",
           eeprom_bin.size() - 1, 0x810000 + eeprom_bin.size() - 1);
  for (const char *file : {"eeprom810.hex", "eeprom810.srec"}) {
    session::folder_result o = session::run_in_folder(
        AVRPROG_BIN, {.keys = file_cmd('4', 12, file) + cmd('F') + cmd('U') +
                              file_cmd('2', 11, "whole.hex") + "q",
                      .files = {{file, firmware(file)},
                                {"whole.hex", firmware("whole.hex")}},
                      .chip_file = "chip"});
    EXPECT_NE(o.r.out.find(range), std::string::npos) << file << o.r.out;
    EXPECT_NE(o.r.out.find("Readed " + std::to_string(eeprom_bin.size()) +
                           " bytes of data\n"),
              std::string::npos);
    EXPECT_NE(o.r.out.find("Errors: 0\n"), std::string::npos);
    std::string chip = o.file("chip");
    size_t header = chip.find('\n') + 1;
    ASSERT_EQ(chip.size(), header + 8192 + 512 + 2);
    EXPECT_TRUE(chip.substr(header + 8192, 512) == as_chip(eeprom_bin, 512))
        << file;
    EXPECT_NE(o.r.out.find("Error in Intel HEX file (whole.hex), line "),
              std::string::npos);
    EXPECT_NE(o.r.out.find("data at 810000, past the end of the image!\n",
                           o.r.out.find("(whole.hex)")),
              std::string::npos);
    session::remove_tree(o.dir);
  }
}

// tests/firmware/records: the chaser's flash as the tools and editors
// write records, each loaded by avrprog and saved raw: avr-objcopy's
// binary of it, and the load's lines.
TEST(HexImages, RecordsAsToolsAndEditorsWriteThemLoad) {
  if (!have_firmware())
    GTEST_SKIP() << "SDCC or avr-gcc is missing";
  const std::string flash_bin = firmware("flash.bin");
  char range[32];
  snprintf(range, sizeof range, "data from 0000 to %04zx\n",
           flash_bin.size() - 1);
  const char *const files[] = {
      "objcopy.hex",  "srec_cat.hex", "srec_cat.s19",    "srec_cat.s28",
      "srec_cat.s37", "crlf.hex",     "bom.hex",         "bom.s19",
      "lower.s19",    "lower.hex",    "blank_lines.hex", "blanks.hex",
      "tabs.hex",     "blanks.s19"};
  for (const char *name : files) {
    std::string file = firmware(std::string("records/") + name);
    ASSERT_FALSE(file.empty()) << name;
    session::folder_result o = session::run_in_folder(
        AVRPROG_BIN,
        {.args = {"-s"},
         .keys = file_cmd('2', 11, name) + file_cmd('3', 40, "out.bin") + "q",
         .files = {{name, file}}});
    bool intel = strstr(name, ".hex") != nullptr;
    EXPECT_NE(
        o.r.out.find(std::string("Reading from disk...\n") +
                     (intel ? "Intel HEX" : "S-record") + " file: " + range +
                     "Readed " + std::to_string(flash_bin.size()) +
                     " bytes of data\n"),
        std::string::npos)
        << name << "\n"
        << o.r.out;
    EXPECT_TRUE(o.file("out.bin") == as_chip(flash_bin, 8192)) << name;
    session::remove_tree(o.dir);
  }
}

// SDCC's output loaded and saved again under the name offered: the file
// stays Intel HEX, which loads to the same image as before (and srec_cat
// reads it to that image too); SDCC's packihx output gives it as well. A
// save to a new records name writes records; every other name raw bytes.
TEST(HexImages, ASaveOntoARecordsFileKeepsItRecords) {
  if (!have_firmware())
    GTEST_SKIP() << "SDCC or avr-gcc is missing";
  std::string ihx = firmware("greeting52.ihx");
  std::string packed = firmware("records/greeting52.hex");
  session::folder_result o = session::run_in_folder(
      MCSPROG_BIN,
      {.args = {"-s"},
       .keys =
           file_cmd('2', 11, "blink.ihx") + file_cmd('3', 40, "before.bin") +
           file_cmd('2', 40, "blink.ihx") + file_cmd('3') + file_cmd('2') +
           file_cmd('3', 40, "after.bin") + file_cmd('2', 40, "packed.hex") +
           file_cmd('3', 40, "packed.bin") + file_cmd('3', 40, "NEW.S19") +
           file_cmd('2') + file_cmd('3', 40, "s19.bin") + "q",
       .files = {{"blink.ihx", ihx}, {"packed.hex", packed}}});
  EXPECT_EQ(o.r.status, 0);
  std::string before = o.file("before.bin");
  ASSERT_EQ(before.size(), kCodeBytes52);
  std::string saved = o.file("blink.ihx");
  EXPECT_NE(saved, ihx);
  EXPECT_EQ(saved.substr(0, 9), ":10000000");
  EXPECT_NE(o.r.out.find("Writing to disk...\nIntel HEX file: data from 0000 "
                         "to 1fff\nWrited 8192 bytes of data\n"),
            std::string::npos)
      << o.r.out;
  EXPECT_NE(o.r.out.find("Intel HEX file: data from 0000 to 1fff\nReaded "
                         "8192 bytes of data\n"),
            std::string::npos);
  EXPECT_TRUE(o.file("after.bin") == before);
  EXPECT_TRUE(o.file("packed.bin") == before);
  EXPECT_EQ(o.file("NEW.S19").substr(0, 12), "S0030000FC\nS");
  EXPECT_TRUE(o.file("s19.bin") == before);
  // srecord's own tools read both saves to the same image, without a
  // warning.
  std::string cmd = "cd '" + o.dir +
                    "' && srec_cat blink.ihx -Intel -o ihx.bin -binary "
                    "2>&1 && srec_cat NEW.S19 -o s19.srec.bin -binary 2>&1";
  FILE *p = popen(cmd.c_str(), "r");
  std::string said;
  char line[256];
  while (p && fgets(line, sizeof line, p))
    said += line;
  EXPECT_EQ(p ? pclose(p) : -1, 0) << said;
  EXPECT_EQ(said, "");
  EXPECT_TRUE(o.file("ihx.bin") == before);
  EXPECT_TRUE(o.file("s19.srec.bin") == before);
  session::remove_tree(o.dir);
}

struct broken_case {
  const char *what;
  std::string file;
  std::string shown;  // what the load says after "Reading from disk...\n"
  std::string image;  // the 8 KB image afterwards
};

// A line of SDCC's output changed, with its checksum made right again.
std::string with_type(std::string line, const std::string &type) {
  line.replace(7, 2, type);
  unsigned sum = 0;
  for (size_t i = 1; i + 2 < line.size(); i += 2)
    sum += (unsigned)strtoul(line.substr(i, 2).c_str(), nullptr, 16);
  char ck[3];
  snprintf(ck, sizeof ck, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return line.substr(0, line.size() - 2) + ck;
}

std::string joined(const std::vector<std::string> &lines) {
  std::string s;
  for (const std::string &l : lines)
    s += l + "\n";
  return s;
}

TEST(HexImages, BrokenFilesAreRefusedAndLeaveTheImageBlank) {
  if (!have_firmware())
    GTEST_SKIP() << "SDCC or avr-gcc is missing";
  const std::vector<std::string> good = lines_of(firmware("greeting52.ihx"));
  ASSERT_GT(good.size(), 5u);
  ASSERT_EQ(good[3].substr(7, 2), "00");  // line 4 is a data record
  std::vector<std::string> checksum = good, shorter = good, type = good,
                           first = good;
  checksum[3][12] = checksum[3][12] == '0' ? '1' : '0';
  shorter[3].resize(shorter[3].size() - 2);
  type[3] = with_type(type[3], "06");
  char &last = first[0][first[0].size() - 1];
  last = last == '0' ? '1' : '0';
  const std::string blank(kCodeBytes52, '\xff');
  std::string raw = ":" + std::string("\x02\x00\x06\x75\x81\x07\x0D\x0A", 8);
  std::string raw_first = joined(first);
  const broken_case cases[] = {
      {"a bad checksum", joined(checksum),
       "Error in Intel HEX file (f), line 4:\nbad checksum!\n", blank},
      {"a short line", joined(shorter),
       "Error in Intel HEX file (f), line 4:\nshorter than its byte count "
       "says!\n",
       blank},
      {"an unknown record type", joined(type),
       "Error in Intel HEX file (f), line 4:\nunknown record type 06!\n",
       blank},
      {"an address past the image", firmware("greeting55.ihx"),
       "Error in Intel HEX file (f), line " +
           std::to_string(first_line_at_2800(firmware("greeting55.ihx"))) +
           ":\ndata at 2800, past the end of the image!\n",
       blank},
      {"an empty file", "", "Readed 0 bytes of data\n", blank},
      {"a binary image that begins with ':'", raw,
       "Readed " + std::to_string(raw.size()) + " bytes of data\n",
       as_chip(raw, kCodeBytes52)},
      {"a first line that is a record but for its checksum", raw_first,
       "Error in Intel HEX file (f), line 1:\nbad checksum!\n", blank},
      {"text but no records", "No records here.\r\n",
       "The file is text, but holds no records: read as raw binary\n"
       "Readed 18 bytes of data\n",
       as_chip("No records here.\r\n", kCodeBytes52)},
  };
  for (const broken_case &c : cases) {
    // The image is made not blank first, then the file is loaded and the
    // image saved.
    session::folder_result o = session::run_in_folder(
        MCSPROG_BIN,
        {.args = {"-s"},
         .keys = file_cmd('2', 11, "full") + file_cmd('2', 4, "f") +
                 file_cmd('3', 1, "saved") + "q",
         .files = {{"full", std::string(kCodeBytes52, '\x5a')},
                   {"f", c.file}}});
    EXPECT_NE(o.r.out.find("Reading from disk...\n" + c.shown),
              std::string::npos)
        << c.what << "\n"
        << o.r.out;
    EXPECT_TRUE(o.file("saved") == c.image) << c.what;
    session::remove_tree(o.dir);
  }
}

}  // namespace
