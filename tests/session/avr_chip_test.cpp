// avrprog driving a virtual AT90S8515 as a user drives it: menu keys on
// standard input, the chip's memories kept in a chip file between and
// after the runs. Every session must leave the socket dead whenever a key
// is read, and put no supply anywhere but Vcc on pin 40 and 12 V on RESET.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/util/chip_files.h"
#include "tests/util/pattern.h"
#include "tests/util/port_trace.h"
#include "tests/util/screens.h"
#include "tests/util/session.h"
#include "tests/util/typed_keys.h"

namespace {

using keys::cmd;
using keys::file_cmd;

const char kChip[] = "at90s8515";

// The memories of the virtual chip as its chip file holds them.
struct chip_image {
  std::string flash = std::string(8192, '\xff');
  std::string eeprom = std::string(512, '\xff');
  unsigned char fuses = 0xDF;  // factory: SPIEN programmed
  unsigned char lock = 0xFF;

  std::string memories() const {
    return flash + eeprom + (char)fuses + (char)lock;
  }
  static chip_image of(const std::string &m) {
    chip_image c;
    c.flash = m.substr(0, 8192);
    c.eeprom = m.substr(8192, 512);
    c.fuses = (unsigned char)m[8704];
    c.lock = (unsigned char)m[8705];
    return c;
  }
};

struct run_options {
  std::vector<std::string> args;
  std::string chip;       // ALL03_CHIP, or the default
  std::string card_base;  // ALL03_CARD_BASE, or the default
  bool trace = true;
  std::map<std::string, std::string> files;  // in the working folder
};

struct run_result : session::folder_result {
  explicit run_result(session::folder_result f)
      : session::folder_result(std::move(f)) {}
  chip_image chip;
  unsigned card_base = 0x2E0;
};

run_result avrprog(const std::string &keys, const chip_image &start,
                   const run_options &ro = run_options()) {
  session::folder_options o = {.args = ro.args,
                               .keys = keys,
                               .files = ro.files,
                               .trace = ro.trace ? "trace" : "",
                               .chip_file = "chip",
                               .dir = session::temp_dir()};
  EXPECT_TRUE(chip_files::write(o.dir + "/chip", kChip, start.memories()));
  if (!ro.chip.empty())
    o.env["ALL03_CHIP"] = ro.chip;
  if (!ro.card_base.empty())
    o.env["ALL03_CARD_BASE"] = ro.card_base;
  run_result out(session::run_in_folder(AVRPROG_BIN, o));
  std::string memories;
  EXPECT_TRUE(chip_files::read(out.path("chip"), kChip, &memories));
  if (!memories.empty())
    out.chip = chip_image::of(memories);
  if (!ro.card_base.empty())
    out.card_base = std::stoul(ro.card_base, 0, 16);
  return out;
}

// The first register write reaching the card at base that switches a supply to
// a pin other than Vcc to pin 40 and Vhh to pin 9, or Vhh to pin 9 at a level
// other than 12 V; empty when there is none.
std::string wrong_supply(const std::string &trace, unsigned base) {
  unsigned vhh_level = 0;
  for (const port_trace::reg &w : port_trace::writes_at(trace, base)) {
    unsigned id = w.id, value = w.value;
    bool bad = false;
    if (id == 0xE6)
      vhh_level = value;
    else if (id >= 0xE8 && id <= 0xEC)  // Vop
      bad = value != 0;
    else if (id == 0xED)  // Vcc: pin 40 only
      bad = (value & ~0x01u) != 0;
    else if (id == 0xEE || id == 0xEF || id == 0xF5 || id == 0xF6)
      bad = value != 0;
    else if (id >= 0xF0 && id <= 0xF4)  // Vhh: pin 9 only, at 12.0 V
      bad = id == 0xF1 ? (value & ~0x01u) || (value && vhh_level != 210)
                       : value != 0;
    if (bad) {
      std::ostringstream s;
      s << "id " << std::hex << id << " value " << value;
      return s.str();
    }
  }
  return "";
}

// What every session must show: a normal end, no damage and no card fault
// (among them a socket live while a key is read), the supplies only where
// the chip takes them.
void expect_safe(const run_result &o, bool protocol_errors_expected = false) {
  EXPECT_FALSE(o.r.timed_out);
  EXPECT_EQ(o.r.status, 0) << o.r.err;
  EXPECT_EQ(o.r.err.find("DAMAGE"), std::string::npos) << o.r.err;
  EXPECT_EQ(o.r.err.find("card fault"), std::string::npos) << o.r.err;
  if (!protocol_errors_expected) {
    EXPECT_EQ(o.r.err.find("protocol error"), std::string::npos) << o.r.err;
  }
  EXPECT_EQ(wrong_supply(o.trace, o.card_base), "");
}

bool has(const run_result &o, const std::string &text) {
  return o.r.out.find(text) != std::string::npos;
}

const std::string kFlashTimeout =
    "Address: 0000\r\n" + screens::avr_timeout("flash") + "\nOK\n";
const std::string kLockBitsTimeout =
    "WRITING...\n\n" + screens::avr_timeout("lock bits") + "OK\n";

TEST(AvrChip, SignatureOfTheChip) {
  run_result o = avrprog(cmd('s') + "q", chip_image());
  expect_safe(o);
  EXPECT_TRUE(has(o, "*** READ SIGNATURE ***\n" + screens::kAvrInsert +
                         "READING...\n" + screens::signature_lines("1e 93 01") +
                         "OK\n" + screens::kPressEnter));
}

TEST(AvrChip, SparseFlashImageKeepsTheSupplyPinsRight) {
  chip_image start;
  start.flash[0] = 0x12;
  start.flash[0x101] = 0x34;  // high byte of word 0x80
  start.flash[8191] = 0x00;   // high byte of the last word
  start.eeprom = pattern::with_erased(512, 1);
  run_result o =
      avrprog(cmd('r') + cmd('e') + cmd('p') + cmd('v') + "q", start);
  expect_safe(o);
  EXPECT_TRUE(has(o, "Errors: 0\nOK\n"));
  EXPECT_EQ(o.chip.flash, start.flash);
  EXPECT_EQ(o.chip.eeprom, std::string(512, '\xff'));  // erased
}

TEST(AvrChip, FuseBitsWrittenAfterTheEditorReadBack) {
  run_result o = avrprog(
      cmd('l') + "kcaq\r" + cmd('x') + cmd('l') + "kbdq\r" + cmd('x') + "q",
      chip_image());
  expect_safe(o);
  std::vector<std::string> s = session::screens(o.r.out);
  auto fuse_lines = [](int fstrt, int spien) {
    return screens::avr_fuse_bits(fstrt, spien, 1, 1) + "OK\n";
  };
  EXPECT_TRUE(has(o, "READING...\n" + fuse_lines(1, 0)));  // factory
  EXPECT_TRUE(has(
      o, "*** WRITE FUSE ***\n" + screens::kAvrInsert + "WRITING...\nOK\n"));
  EXPECT_TRUE(has(o, "READING...\n" + fuse_lines(0, 0)));
  EXPECT_EQ(o.chip.fuses, 0xFF);  // B and D unprogram both again
  EXPECT_EQ(o.chip.lock, 0xFF);
}

TEST(AvrChip, LockBitsWrittenAfterTheEditorReadBackAndEraseClearsThem) {
  chip_image start;
  start.flash[10] = 0x55;
  run_result o = avrprog(
      "kegq\r" + cmd('i') + cmd('l') + cmd('b') + cmd('e') + cmd('l') + "q",
      start);
  expect_safe(o);
  EXPECT_TRUE(has(o, "LOCK BIT 1= 0\nLOCK BIT 2= 0\nOK\n"));
  // Lock mode 3: the flash cannot be verified, it reads as the pull-ups.
  EXPECT_TRUE(has(o, "Flash is blank\n"));
  EXPECT_TRUE(has(o, "LOCK BIT 1= 1\nLOCK BIT 2= 1\nOK\n"));
  EXPECT_EQ(o.chip.lock, 0xFF);
  EXPECT_EQ(o.chip.flash, std::string(8192, '\xff'));
}

TEST(AvrChip, LockBit1StopsProgramming) {
  chip_image start;
  start.lock = 0xFD;  // lock bit 1 programmed
  run_result o = avrprog(cmd('p') + cmd('v') + "q", start);
  expect_safe(o);
  // The buffer is all zero; nothing of it reaches the chip.
  EXPECT_TRUE(has(o, "Errors: 8192\nOK\n"));
  EXPECT_EQ(o.chip.flash, std::string(8192, '\xff'));
}

// Bytes of a that differ from b's.
int differing(const std::string &a, const std::string &b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); i++)
    n += a[i] != b[i];
  return n;
}

// The commands of each memory, from an image in the chip or in its file:
// read, erase, blank check, program, verify, and what they show; the image
// in the chip afterwards and, when the session saves the buffer as
// back.bin, in that file.
struct memory_case {
  const char *name;
  std::string chip_image::*in_chip;
  std::string start;  // in the chip at the start; empty: erased
  std::map<std::string, std::string> files;
  std::string keys;
  bool trace;
  std::vector<std::string> shows;
  std::string image;  // in the chip afterwards
  bool saved;         // and in back.bin
};

void PrintTo(const memory_case &c, std::ostream *os) { *os << c.name; }

class AvrMemories : public ::testing::TestWithParam<memory_case> {};

TEST_P(AvrMemories, ReadEraseBlankCheckProgramVerify) {
  const memory_case &c = GetParam();
  chip_image start;
  if (!c.start.empty())
    start.*c.in_chip = c.start;
  run_options ro;
  ro.trace = c.trace;
  ro.files = c.files;
  run_result o = avrprog(c.keys, start, ro);
  expect_safe(o);
  for (const std::string &text : c.shows)
    EXPECT_TRUE(has(o, text)) << text;
  EXPECT_EQ(o.chip.*c.in_chip, c.image);
  if (c.saved) {
    EXPECT_EQ(o.file("back.bin"), c.image);
  }
}

const std::string kFlashInChip = pattern::with_erased(8192, 3),
                  kEepromInChip = pattern::with_erased(512, 5),
                  kFlashFile = pattern::with_erased(8192, 9),
                  kEepromFile = pattern::with_erased(512, 4),
                  kZeroFlash = std::string(100, '\0');

INSTANTIATE_TEST_SUITE_P(
    EachMemory, AvrMemories,
    ::testing::Values(
        memory_case{
            "flash",
            &chip_image::flash,
            kFlashInChip,
            {},
            cmd('r') + cmd('e') + cmd('b') + cmd('p') + cmd('v') + cmd('b') +
                "q",
            false,
            {"ERASING...\nOK\n", "Address: 0fff\r\nFlash is blank\nOK\n",
             "Address: 0fff\r\nErrors: 0\nOK\n", "Flash not blank! "},
            kFlashInChip,
            false},
        memory_case{"eeprom",
                    &chip_image::eeprom,
                    kEepromInChip,
                    {},
                    cmd('o') + cmd('e') + cmd('z') + cmd('f') + cmd('u') +
                        cmd('z') + "q",
                    true,
                    {"Address: 01ff\r\nEeprom is blank\nOK\n",
                     "*** VERIFY EEPROM ***\n\n\nInsert",
                     "Address: 01ff\r\nErrors: 0\nOK\n", "Eeprom not blank! "},
                    kEepromInChip,
                    false},
        // A short image over the buffer, then the chip read into it.
        memory_case{
            "flash_file",
            &chip_image::flash,
            "",
            {{"flash90.bin", kFlashFile}, {"zero.bin", kZeroFlash}},
            file_cmd('2') + cmd('e') + cmd('b') + cmd('p') + cmd('v') +
                file_cmd('2', 11, "zero.bin") + cmd('v') + cmd('r') +
                file_cmd('3', 8, "back.bin") + "q",
            false,
            {"Readed 8192 bytes of data\n", "Flash is blank\nOK\n",
             "\nErrors: 0\nOK\n", "Readed 100 bytes of data\n",
             // the verify of the short image: its bytes and the rest 0xFF
             "\nErrors: " +
                 std::to_string(differing(
                     kFlashFile, kZeroFlash + std::string(8092, '\xff'))) +
                 "\nOK\n",
             "Writed 8192 bytes of data\n"},
            kFlashFile,
            true},
        memory_case{"eeprom_file",
                    &chip_image::eeprom,
                    "",
                    {{"eeprom90.bin", kEepromFile},
                     {"zero.bin", std::string(10, '\0')}},
                    file_cmd('4') + cmd('e') + cmd('z') + cmd('f') + cmd('u') +
                        file_cmd('4', 12, "zero.bin") + cmd('o') +
                        file_cmd('5', 8, "back.bin") + "q",
                    true,
                    {"Readed 512 bytes of data\n", "Eeprom is blank\nOK\n",
                     "\nErrors: 0\nOK\n", "Writed 512 bytes of data\n"},
                    kEepromFile,
                    true}),
    [](const ::testing::TestParamInfo<memory_case> &i) {
      return std::string(i.param.name);
    });

TEST(AvrChip, ChipThatNeverGetsReadyTimesOutEveryWrite) {
  run_options ro;
  ro.chip = "at90s8515-stuck";
  run_result o =
      avrprog(cmd('p') + cmd('f') + cmd('i') + "q", chip_image(), ro);
  expect_safe(o);
  EXPECT_TRUE(has(o, kFlashTimeout));
  EXPECT_TRUE(
      has(o, "Address: 0000\r\n" + screens::avr_timeout("eeprom") + "\nOK\n"));
  EXPECT_TRUE(has(o, kLockBitsTimeout));
  EXPECT_EQ(o.chip.flash, std::string(8192, '\xff'));
  EXPECT_EQ(o.chip.lock, 0xFF);
}

TEST(AvrChip, EmptySocketReadsAllOnes) {
  run_options ro;
  ro.chip = "none";
  run_result o = avrprog(cmd('s') + cmd('l') + cmd('b') + cmd('p') + "q",
                         chip_image(), ro);
  expect_safe(o);
  EXPECT_TRUE(has(o, screens::signature_lines("ff ff ff")));
  EXPECT_TRUE(has(o, "FSTRT=      1\nSPIEN=      1\nLOCK BIT 1= 1\n"));
  EXPECT_TRUE(has(o, "Flash is blank\n"));
  // RDY/BSY reads as its pull-up: every write seems to succeed.
  EXPECT_TRUE(has(o, "WRITING...\n"));
  EXPECT_FALSE(has(o, "Timeout"));
}

TEST(AvrChip, SkippedSpeedTestRefusesEraseAndFuseAndTimesOutWrites) {
  chip_image start;
  start.flash[0] = 0x00;
  run_options ro;
  ro.args = {"-s"};
  run_result o =
      avrprog("e\rkcq\rx\r" + cmd('p') + cmd('i') + cmd('l') + "q", start, ro);
  // Each timed-out write loses the chip's supply in the middle of the write.
  expect_safe(o, true);
  EXPECT_TRUE(has(o, "Enter command: e\nPress <ENTER>\n"));
  EXPECT_TRUE(has(o, "Enter command: x\nPress <ENTER>\n"));
  EXPECT_TRUE(has(o, kFlashTimeout));
  EXPECT_TRUE(has(o, kLockBitsTimeout));
  EXPECT_TRUE(has(o, "FSTRT=      1\nSPIEN=      0\n"));  // not written
  EXPECT_EQ(o.chip.flash, start.flash);
  EXPECT_EQ(o.chip.fuses, 0xDF);
}

TEST(AvrChip, BaseAddressEditorFindsAndMissesTheCard) {
  run_options ro;
  ro.args = {"-s"};
  ro.card_base = "2a0";
  // Start-up misses the card at 02e0; A finds it; the signature reads; 0
  // misses it; leaving the editor reports that again; the chip is out of
  // reach.
  run_result o = avrprog("\r6aq\r" + cmd('s') + "60\rq\r\r" + cmd('s') + "q",
                         chip_image(), ro);
  expect_safe(o);
  std::string out = o.r.out;
  EXPECT_EQ(out.find(screens::avr_not_found("02e0")), 0u);
  EXPECT_TRUE(has(o, "BASE ADDRESS: 02a0\n"));
  EXPECT_EQ(out.find("not found at base address=02a0"), std::string::npos);
  size_t first_signature = out.find("Signature[0]=1e\n");
  size_t missed = out.find("Enter command: 0\n" + screens::not_found("0200") +
                           screens::kPressEnter);
  EXPECT_NE(first_signature, std::string::npos);
  EXPECT_NE(missed, std::string::npos);
  EXPECT_GT(missed, first_signature);
  // Leaving reports it once more and waits for Enter without a line of its
  // own; the menu's "Press <ENTER>" follows.
  EXPECT_TRUE(has(o, "Enter command: q\n" + screens::not_found("0200") +
                         screens::kPressEnter + screens::kClear));
  EXPECT_TRUE(has(o, "Signature[0]=ff\n"));
}

}  // namespace
