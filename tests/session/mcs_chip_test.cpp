// mcsprog driving virtual AT89C51, AT89C52 and AT89C55 chips as a user
// drives it: menu keys on standard input, images in files, the chips'
// memories in a chip file before and after. Every session leaves the
// socket dead whenever a key is read and puts no supply anywhere but Vcc on
// pin 40 and 12 V on EA/VPP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/session/mcs_session.h"
#include "tests/util/chip_files.h"
#include "tests/util/pattern.h"
#include "tests/util/screens.h"
#include "tests/util/typed_keys.h"

namespace {

using keys::cmd;
using keys::file_cmd;
using mcssession::chip_image;
using mcssession::expect_safe;
using mcssession::mcsprog;
using mcssession::run_options;
using mcssession::run_result;

const std::string kTimingRefused =
    screens::kMcsTimingError + screens::kPressEnter;

// Loads the named image file (offered as the current name), and saves the
// image as out.bin, editing the offered name "in.bin".
const std::string kLoad = "2\r\r";
const std::string kSaveAsOut = file_cmd('3', 6, "out.bin");

size_t non_ff(const std::string &s) {
  size_t n = 0;
  for (char c : s)
    n += c != '\xff';
  return n;
}

struct model_case {
  const char *chip;
  std::vector<std::string> args;
  const char *settings_keys;  // the model chosen on the settings screen
  size_t range;
  int model;
};

void PrintTo(const model_case &c, std::ostream *os) {
  *os << c.chip << (c.settings_keys[0] ? " by settings" : " by option");
}

class McsModels : public ::testing::TestWithParam<model_case> {};

TEST_P(McsModels, ImageLoadedErasedProgrammedVerifiedReadBackAndSaved) {
  const model_case &c = GetParam();
  std::string image = pattern::with_erased(c.range, 5);
  run_options ro;
  ro.args = c.args;
  ro.args.push_back("in.bin");
  ro.chip.name = c.chip;
  ro.chip.code =
      pattern::with_erased(chip_files::flash_bytes(c.chip), 9);  // not blank
  ro.files["in.bin"] = image;
  run_result o =
      mcsprog(std::string(c.settings_keys) + kLoad + cmd('e') + cmd('b') +
                  cmd('p') + cmd('v') + cmd('r') + kSaveAsOut + "q",
              ro);
  expect_safe(o);
  std::string n = std::to_string(c.range);
  EXPECT_TRUE(o.has("Readed " + n + " bytes of data\n"));
  EXPECT_TRUE(o.has("Model: 89C5" + std::to_string(c.model) + "  "));
  EXPECT_TRUE(o.has("ERASING...\nOK\n"));
  EXPECT_TRUE(o.has("Flash is blank\nOK\n"));
  char last[32];
  snprintf(last, sizeof last, "Address: %04zx\r\nErrors: 0\nOK\n", c.range - 1);
  EXPECT_TRUE(o.has(last)) << last;
  EXPECT_TRUE(o.has("Writed " + n + " bytes of data\n"));
  EXPECT_EQ(o.file("out.bin"), image);
  EXPECT_EQ(o.chip.code.substr(0, c.range), image);
  EXPECT_EQ(o.chip.code.substr(c.range),
            std::string(chip_files::flash_bytes(c.chip) - c.range, '\xff'));
  if (c.range == 12288) {  // the upper 4 KB at their own addresses
    ASSERT_NE(image.substr(0x2000, 0x1000), image.substr(0, 0x1000));
    EXPECT_EQ(o.chip.code.substr(0x2000, 0x1000), image.substr(0x2000));
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachModel, McsModels,
    ::testing::Values(model_case{"at89c51", {"-51"}, "", 4096, 1},
                      model_case{"at89c52", {"-52"}, "", 8192, 2},
                      model_case{"at89c55", {"-55"}, "", 12288, 5},
                      model_case{"at89c51", {"-55"}, "taq\r", 4096, 1},
                      model_case{"at89c52", {"-51"}, "tbq\r", 8192, 2},
                      model_case{"at89c55", {}, "tcq\r", 12288, 5}));

TEST(McsChip, SignatureOfEveryChip) {
  struct {
    const char *chip, *sig;
  } cases[] = {{"at89c51", "1e 51 ff"},    {"at89c52", "1e 52 ff"},
               {"at89c55", "1e 55 ff"},    {"at89c51-5v", "1e 51 05"},
               {"at89c52-5v", "1e 52 05"}, {"at89c55-5v", "1e 55 05"}};
  for (const auto &c : cases) {
    run_options ro;
    ro.args = {"-s"};
    ro.chip.name = c.chip;
    run_result o = mcsprog(cmd('s') + "q", ro);
    expect_safe(o);
    EXPECT_TRUE(o.has("*** READ SIGNATURE ***\n\n" + screens::kMcsInsert +
                      "READING...\n" + screens::signature_lines(c.sig) +
                      "OK\n" + screens::kPressEnter))
        << c.chip << o.r.out;
  }
}

TEST(McsChip, LockBitsTwoAndThreeThenEraseClearsThem) {
  run_options ro;
  ro.chip.code = pattern::with_erased(8192, 2);
  ro.trace = true;
  ro.args = {"-51"};
  ro.chip.name = "at89c51";
  run_result o = mcsprog("kceq\r" + cmd('i') + cmd('v') + cmd('e') + "q", ro);
  expect_safe(o);
  EXPECT_TRUE(
      o.has("WRITING...\nWRITING LOCK BIT 2\nWRITING LOCK BIT 3\nOK\n"));
  std::vector<mcssession::prog_pulse> p = mcssession::prog_pulses(o.trace);
  ASSERT_EQ(p.size(), 3u);  // two lock bits, then the erase
  EXPECT_EQ(p[0].mode, 3);
  EXPECT_EQ(p[1].mode, 5);
  EXPECT_EQ(p[0].address, 0x30u);
  EXPECT_EQ(p[1].address, 0x30u);
  EXPECT_EQ(p[2].mode, 1);
  // Verify is disabled by lock bit 2: every byte reads as the pull-ups,
  // against an image of zeros.
  EXPECT_TRUE(o.has("Errors: 4096\nOK\n"));
  EXPECT_EQ(o.chip.locks, 0);
  EXPECT_EQ(o.chip.code, std::string(4096, '\xff'));
}

TEST(McsChip, LockBitsStayInTheChip) {
  run_options ro;
  ro.chip.code = pattern::with_erased(8192, 2);
  run_result o = mcsprog("kaceq\r" + cmd('i') + "q", ro);
  expect_safe(o);
  EXPECT_EQ(o.chip.locks, 7);
  EXPECT_EQ(o.chip.code, ro.chip.code);
}

TEST(McsChip, FiveVoltProgramming) {
  std::string image = pattern::with_erased(64, 1);
  run_options ro;
  ro.args = {"-5v", "in.bin"};
  ro.chip.name = "at89c52-5v";
  ro.files["in.bin"] = image;
  ro.trace = true;
  std::string keys = kLoad + cmd('e') + cmd('p') + cmd('v') + "q";
  run_result o = mcsprog(keys, ro);
  expect_safe(o);
  EXPECT_TRUE(o.has("Programming voltage (Vpp): 5V"));
  EXPECT_TRUE(o.has("Errors: 0\nOK\n"));
  EXPECT_EQ(o.chip.code.substr(0, 64), image);
  std::vector<mcssession::powered> s = mcssession::powered_stretches(o.trace);
  ASSERT_EQ(s.size(), 3u);
  for (const auto &p : s)
    EXPECT_FALSE(p.vpp_12v);

  // A 12 V chip keeps its bytes when programmed at logic level.
  ro.chip.name = "at89c52";
  o = mcsprog(keys, ro);
  expect_safe(o, true);
  EXPECT_TRUE(o.has("Errors: " + std::to_string(non_ff(image)) + "\nOK\n"));
  EXPECT_EQ(o.chip.code, std::string(8192, '\xff'));
  EXPECT_NE(o.r.err.find("protocol error: at89c52: code byte write pulse "
                         "with EA/VPP at logic high: this part programs only "
                         "with 12 V"),
            std::string::npos)
      << o.r.err;
}

// A 10 ms pulse is far beyond the 110 us that tGLGH allows, but the chips
// take it: each byte and the lock bit are written, with a warning.
TEST(McsChip, TenMillisecondPulseOption) {
  std::string image = pattern::with_erased(16, 1);
  for (const char *how : {"-l", "settings"}) {
    run_options ro;
    ro.args = {"in.bin"};
    if (std::string(how) == "-l")
      ro.args.push_back("-l");
    ro.files["in.bin"] = image;
    ro.chip.code = pattern::with_erased(8192, 4);
    std::string settings = std::string(how) == "-l" ? "" : "tgq\r";
    run_result o = mcsprog(settings + kLoad + cmd('e') + cmd('b') + cmd('p') +
                               cmd('v') + "kaq\r" + cmd('i') + "q",
                           ro);
    expect_safe(o, true);
    EXPECT_TRUE(o.has("Programming pulse (Tp): 10ms\n")) << how;
    EXPECT_TRUE(o.has("Flash is blank\nOK\n")) << how;
    EXPECT_TRUE(o.has("Errors: 0\nOK\n")) << how;
    EXPECT_EQ(o.chip.code, image + std::string(8192 - 16, '\xff')) << how;
    EXPECT_EQ(o.chip.locks, 1) << how;
    EXPECT_EQ(o.r.err.find("protocol error"), std::string::npos) << o.r.err;
    EXPECT_NE(o.r.err.find("warning: at89c52: code byte write with PROG low "
                           "for 9.9"),
              std::string::npos)
        << o.r.err;
    EXPECT_NE(o.r.err.find("warning: at89c52: lock bit 1 write with PROG low "
                           "for 9.9"),
              std::string::npos)
        << o.r.err;
  }
}

TEST(McsChip, WithoutTheSpeedTestOnlyTheReadSideWorks) {
  run_options ro;
  ro.args = {"-s"};
  ro.chip.code = std::string(3, '\x00');
  run_result o = mcsprog(
      "e\rp\rkaq\ri\r" + cmd('b') + cmd('r') + cmd('v') + cmd('s') + "q", ro);
  expect_safe(o);
  for (const char *key : {"e", "p", "i"})
    EXPECT_TRUE(
        o.has(std::string("Enter command: ") + key + "\n" + kTimingRefused))
        << key;
  EXPECT_TRUE(o.has("Flash not blank! 3 errors!\nOK\n"));
  EXPECT_TRUE(o.has("Address: 1fff\r\nErrors: 0\nOK\n"));
  EXPECT_TRUE(o.has("Signature[1]=52\n"));
  EXPECT_EQ(o.chip.code.substr(0, 4), std::string("\0\0\0\xff", 4));
}

TEST(McsChip, ChipThatNeverGetsReady) {
  run_options ro;
  ro.chip.name = "at89c52-stuck";
  ro.args = {"in.bin"};
  ro.files["in.bin"] = std::string("\x12\x34", 2);
  run_result o = mcsprog(kLoad + cmd('p') + "kacq\r" + cmd('i') + "q", ro);
  expect_safe(o, true);
  EXPECT_TRUE(o.has("Address: 0000\rTIMEOUT IN WRITING!\n\nOK\nPress <ENTER>"));
  EXPECT_FALSE(o.has("Address: 0001"));
  EXPECT_TRUE(
      o.has("WRITING...\nWRITING LOCK BIT 1\nTIMEOUT IN WRITING!\nOK\n"));
  EXPECT_FALSE(o.has("WRITING LOCK BIT 2"));
  EXPECT_EQ(o.chip.code, std::string(8192, '\xff'));
  EXPECT_EQ(o.chip.locks, 0);
  // The program cuts the power of a chip still busy after its time-out.
  EXPECT_NE(o.r.err.find("power removed during the code byte write cycle"),
            std::string::npos)
      << o.r.err;
}

TEST(McsChip, EmptySocket) {
  run_options ro;
  ro.empty_socket = true;
  ro.args = {"-51", "in.bin"};
  ro.files["in.bin"] = pattern::with_erased(4096, 3);
  run_result o =
      mcsprog(cmd('s') + cmd('b') + kLoad + cmd('p') + cmd('v') + "q", ro);
  expect_safe(o);
  EXPECT_TRUE(o.has(screens::signature_lines("ff ff ff")));
  EXPECT_TRUE(o.has("Flash is blank\nOK\n"));
  EXPECT_TRUE(o.has("Address: 0fff\r\nOK\n"));  // nothing to time out on
  EXPECT_TRUE(
      o.has("Errors: " + std::to_string(non_ff(pattern::with_erased(4096, 3))) +
            "\nOK\n"));
}

// 12 V reaches EA/VPP inside erase, program and lock-bit writing only, and
// only with the 12 V setting.
TEST(McsChip, TwelveVoltsOnlyWhereTheChipIsWritten) {
  for (bool five : {false, true}) {
    run_options ro;
    ro.args = {"-51", "in.bin"};
    if (five)
      ro.args.push_back("-5v");
    ro.chip.name = five ? "at89c51-5v" : "at89c51";
    ro.files["in.bin"] = pattern::with_erased(32, 7);
    ro.trace = true;
    run_result o = mcsprog(kLoad + "kaq\r" + cmd('b') + cmd('v') + cmd('s') +
                               cmd('e') + cmd('p') + cmd('i') + cmd('r') + "q",
                           ro);
    expect_safe(o);
    std::vector<mcssession::powered> s = mcssession::powered_stretches(o.trace);
    ASSERT_EQ(s.size(), 7u);
    for (size_t i = 0; i < s.size(); i++)
      EXPECT_EQ(s[i].vpp_12v, !five && i >= 3 && i <= 5) << "command " << i;
    EXPECT_EQ(o.chip.code.substr(0, 32), pattern::with_erased(32, 7));
    EXPECT_EQ(o.chip.locks, 1);
  }
}

}  // namespace
