// The flash, EEPROM, fuse, lock, signature and erase commands on a virtual
// AT90S8515, through the fake platform: what they print, what the chip
// holds afterwards, and that every command leaves the socket dead.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "all03/all03.h"
#include "avrprog/avrprog.h"
#include "platform/platform.h"
#include "sim/at90s8515.h"
#include "sim/card.h"
#include "sim/events.h"
#include "support/sleep.h"
#include "tests/fake/calibrate.h"
#include "tests/fake/fake_platform.h"
#include "tests/util/screens.h"

namespace {

using screens::avr_fuse_bits;
using screens::avr_timeout;
using screens::ends_with;
using screens::kClear;
using screens::signature_lines;
const std::string &kInsert = screens::kAvrInsert;

class Commands : public ::testing::Test {
 protected:
  sim::card card;
  sim::at90s8515 chip;

  void SetUp() override {
    fake::reset();
    chip = sim::at90s8515();
    fake::attach_card(&card);
    card.plug(&chip);
    reset_card_state();
    init_h();
    fake::calibrate(1000);
    // The start state, the images erased.
    reset_state();
    memset(flash, 0xFF, sizeof flash);
    memset(eeprom, 0xFF, sizeof eeprom);
    sim::clear_events();
  }
  void TearDown() override {
    EXPECT_EQ(sim::event_count(sim::EV_DAMAGE), 0) << sim::last_event();
    fake::attach_card(nullptr);
  }

  // Runs a menu command with Enter for its prompt; the socket must be dead
  // when it returns.
  std::string run(void (*command)(void), const std::string &keys = "\r") {
    fake::set_keys(keys);
    testing::internal::CaptureStdout();
    int r = fake::run(command);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(card.socket_dead());
    return out;
  }

  uint16_t chip_word(int w) {
    return (uint16_t)(chip.mem().flash[2 * w] | chip.mem().flash[2 * w + 1]
                                                    << 8);
  }
  void set_chip_word(int w, uint16_t v) {
    chip.mem().flash[2 * w] = (uint8_t)v;
    chip.mem().flash[2 * w + 1] = (uint8_t)(v >> 8);
  }
  // Falling edges of WR with OE high (init_h drops both) since the trace
  // began.
  static int wr_pulses() {
    int n = 0, wr = 0;
    for (const fake::reg &r : fake::reg_writes()) {
      if (r.id != 0xE1)
        continue;
      int now = (r.value >> 4) & 1;
      if (wr && !now && (r.value & 0x08))
        n++;
      wr = now;
    }
    return n;
  }
  static int protocol_errors() { return sim::event_count(sim::EV_PROTOCOL); }
};

// Words of a sparse image: both bytes, the high byte only, the low byte
// only, zero, and the last word.
const struct {
  int word;
  uint16_t value;
} kImage[] = {{0x000, 0x1234},
              {0x001, 0x12FF},
              {0x0FF, 0xFF34},
              {0x100, 0x0000},
              {0xFFF, 0xA55A}};

TEST_F(Commands, FlashImageIsProgrammedVerifiedAndReadBack) {
  for (const auto &w : kImage)
    flash[w.word] = w.value;
  std::string out = run(write_flash);
  EXPECT_EQ(out.substr(0, 4 + 20 + kInsert.size() + 11),
            kClear + "*** WRITE FLASH ***\n" + kInsert + "WRITING...\n");
  EXPECT_TRUE(ends_with(out, "Address: 0fff\r\nOK\n"));
  EXPECT_EQ(wr_pulses(), 8);  // 0xFF bytes are not written
  for (int w = 0; w < FLASH_WORDS; w++)
    ASSERT_EQ(chip_word(w), flash[w]) << "word " << w;

  EXPECT_TRUE(ends_with(run(verify_flash), "\nErrors: 0\nOK\n"));
  memset(flash, 0, sizeof flash);
  run(read_flash);
  for (const auto &w : kImage)
    EXPECT_EQ(flash[w.word], w.value);
  EXPECT_EQ(flash[2], 0xFFFF);
  EXPECT_EQ(protocol_errors(), 0) << sim::last_event();
}

TEST_F(Commands, ImageOfAllFFGivesNoWritePulseAndShowsEveryAddress) {
  std::string out = run(write_flash);
  EXPECT_EQ(wr_pulses(), 0);
  EXPECT_NE(out.find("Address: 0000\r"), std::string::npos);
  EXPECT_TRUE(ends_with(out, "Address: 0fff\r\nOK\n"));
}

TEST_F(Commands, TimeoutOnTheLowByteLeavesTheHighByteAndEndsTheCommand) {
  chip = sim::at90s8515(true);  // RDY/BSY never comes back
  flash[0] = 0x1234;
  flash[1] = 0x0000;
  std::string out = run(write_flash);
  EXPECT_TRUE(
      ends_with(out, "Address: 0000\r\n" + avr_timeout("flash") + "\nOK\n"));
  EXPECT_EQ(wr_pulses(), 1);
  EXPECT_EQ(chip_word(0), 0xFFFF);
}

TEST_F(Commands, TimeoutOnTheHighByteHasNoLineFeedAhead) {
  chip = sim::at90s8515(true);
  flash[0] = 0x12FF;
  EXPECT_TRUE(ends_with(run(write_flash),
                        "Address: 0000\r" + avr_timeout("flash") + "\nOK\n"));
}

TEST_F(Commands, BlankChecksCountBytesThatAreNotFF) {
  EXPECT_TRUE(ends_with(run(blank_check), "\nFlash is blank\nOK\n"));
  EXPECT_TRUE(ends_with(run(blank_check_eeprom), "\nEeprom is blank\nOK\n"));
  set_chip_word(0x800, 0x0000);
  chip.mem().eeprom[0x1FF] = 0x7F;
  EXPECT_TRUE(
      ends_with(run(blank_check), "\nFlash not blank! 2 errors!\nOK\n"));
  EXPECT_TRUE(ends_with(run(blank_check_eeprom),
                        "Address: 01ff\r\nEeprom not blank! 1 errors!\nOK\n"));
}

TEST_F(Commands, VerifyCountsEachDifferingByte) {
  set_chip_word(5, 0x12FF);
  flash[5] = 0x1234;
  EXPECT_TRUE(ends_with(run(verify_flash), "\nErrors: 1\nOK\n"));
  eeprom[3] = 0x00;
  std::string out = run(verify_eeprom);
  EXPECT_EQ(out.substr(0, 27), "\33[2J*** VERIFY EEPROM ***\n\n");
  EXPECT_TRUE(ends_with(out, "\nErrors: 1\nOK\n"));
}

TEST_F(Commands, EepromImageIsProgrammedVerifiedAndReadBack) {
  for (int a = 0; a < EEPROM_BYTES; a++)
    eeprom[a] = (uint8_t)(a % 3 ? a * 7 : 0xFF);
  std::string out = run(write_eeprom);
  EXPECT_TRUE(ends_with(out, "Address: 01ff\r\nOK\n"));
  EXPECT_EQ(memcmp(chip.mem().eeprom, eeprom, sizeof eeprom), 0);
  EXPECT_TRUE(ends_with(run(verify_eeprom), "\nErrors: 0\nOK\n"));
  uint8_t written[EEPROM_BYTES];
  memcpy(written, eeprom, sizeof written);
  memset(eeprom, 0, sizeof eeprom);
  run(read_eeprom);
  EXPECT_EQ(memcmp(written, eeprom, sizeof eeprom), 0);
  EXPECT_EQ(protocol_errors(), 0) << sim::last_event();
}

TEST_F(Commands, EepromTimeout) {
  chip = sim::at90s8515(true);
  eeprom[2] = 0x00;
  EXPECT_TRUE(
      ends_with(run(write_eeprom),
                "Address: 0002\r\n" + avr_timeout("eeprom") + "\nOK\n"));
}

struct flags_case {
  int spien, fstrt, lock_bit_1, lock_bit_2;
  int fuse_byte, lock_byte;
};

TEST_F(Commands, FuseAndLockBytesFollowTheFlags) {
  const flags_case cases[] = {
      {1, 1, 1, 1, 0xFF, 0xFF},
      {0, 0, 0, 0, 0xDE, 0xF9},
      {0, 1, 0, 1, 0xDF, 0xFD},
  };
  for (const flags_case &c : cases) {
    chip = sim::at90s8515();
    spien = c.spien, fstrt = c.fstrt;
    lock_bit_1 = c.lock_bit_1, lock_bit_2 = c.lock_bit_2;
    EXPECT_EQ(run(write_fuse),
              kClear + "*** WRITE FUSE ***\n" + kInsert + "WRITING...\nOK\n");
    EXPECT_EQ(chip.mem().fuses, c.fuse_byte);
    EXPECT_EQ(run(write_lock), kClear + "*** WRITE LOCK BITS ***\n" + kInsert +
                                   "WRITING...\nOK\n");
    EXPECT_EQ(chip.mem().lock, c.lock_byte);
  }
  EXPECT_EQ(protocol_errors(), 0) << sim::last_event();
}

TEST_F(Commands, ReadFuseAndLockBitsSetsTheFlagsFromTheirOwnBits) {
  chip.mem().lock = 0xF9;  // reads back as 0x3F
  chip.mem().fuses = 0xFF;
  EXPECT_TRUE(ends_with(run(read_lock_fuse),
                        "READING...\n" + avr_fuse_bits(1, 1, 0, 0) + "OK\n"));
  EXPECT_EQ(lock_bit_1 + lock_bit_2 * 2 + spien * 4 + fstrt * 8, 12);

  chip.mem().lock = 0xFF;  // reads back as 0xDE
  chip.mem().fuses = 0xDE;
  run(read_lock_fuse);
  EXPECT_EQ(lock_bit_1 + lock_bit_2 * 2 + spien * 4 + fstrt * 8, 3);
}

TEST_F(Commands, EraseRestoresFlashEepromAndLockBits) {
  set_chip_word(7, 0);
  chip.mem().eeprom[9] = 0;
  chip.mem().lock = 0xF9;
  chip.mem().fuses = 0xDE;
  EXPECT_EQ(run(erase),
            kClear + "** ERASE ***\n" + kInsert + "ERASING...\nOK\n");
  EXPECT_EQ(chip_word(7), 0xFFFF);
  EXPECT_EQ(chip.mem().eeprom[9], 0xFF);
  EXPECT_EQ(chip.mem().lock, 0xFF);
  EXPECT_EQ(chip.mem().fuses, 0xDE);
  EXPECT_EQ(protocol_errors(), 0) << sim::last_event();
}

TEST_F(Commands, WithoutCalibrationEraseAndFuseWriteDoNothing) {
  fake::calibrate(0);
  set_chip_word(7, 0);
  spien = 0;
  fake::clear_trace();
  EXPECT_EQ(run(erase), "");
  EXPECT_EQ(run(write_fuse), "");
  EXPECT_TRUE(fake::trace().empty());
  EXPECT_EQ(chip_word(7), 0);
  EXPECT_EQ(chip.mem().fuses, 0xDF);
}

TEST_F(Commands, WithoutCalibrationWritesTimeOutAtOnce) {
  fake::calibrate(0);
  EXPECT_TRUE(ends_with(run(write_lock),
                        "WRITING...\n\n" + avr_timeout("lock bits") + "OK\n"));
  flash[0] = 0xFF00;
  EXPECT_TRUE(ends_with(run(write_flash),
                        "Address: 0000\r\n" + avr_timeout("flash") + "\nOK\n"));
  // The chip loses power in the middle of each write.
  EXPECT_EQ(protocol_errors(), 2);
}

TEST_F(Commands, SignatureIsReadIntoTheModuleState) {
  EXPECT_EQ(run(read_signature), kClear + "*** READ SIGNATURE ***\n" + kInsert +
                                     "READING...\n" +
                                     signature_lines("1e 93 01") + "OK\n");
  EXPECT_EQ(signature[0], 0x1E);
  EXPECT_EQ(signature[1], 0x93);
  EXPECT_EQ(signature[2], 0x01);
}

TEST_F(Commands, EmptySocketReadsWhatThePullUpsShow) {
  card.plug(nullptr);
  lock_bit_1 = lock_bit_2 = spien = fstrt = 0;
  EXPECT_TRUE(
      ends_with(run(read_signature), signature_lines("ff ff ff") + "OK\n"));
  run(read_lock_fuse);
  EXPECT_EQ(lock_bit_1 + lock_bit_2 + spien + fstrt, 4);
}

struct editor_case {
  std::string keys;  // before the final q
  int presses;
  int fstrt, spien, lock_bit_1, lock_bit_2;
};

TEST_F(Commands, EditorKeysSetTheFlagsAndNothingElse) {
  const editor_case cases[] = {
      {"CA", 2, 0, 0, 1, 1},
      {"ca", 2, 0, 0, 1, 1},
      {"EGF", 3, 1, 1, 1, 0},
      {"CDBH", 4, 1, 1, 1, 1},
      {"IJPZ1 ", 6, 1, 1, 1, 1},
      // An extended key whose low byte is the code of 'A'.
      {std::string("\0A", 2), 1, 1, 1, 1, 1},
  };
  for (const editor_case &c : cases) {
    lock_bit_1 = lock_bit_2 = spien = fstrt = 1;
    fake::clear_trace();
    int clears = fake::clears();
    std::string out = run(edit_lock_fuse, c.keys + "q");
    EXPECT_EQ(fake::clears() - clears, c.presses + 1) << c.keys;
    EXPECT_TRUE(fake::trace().empty());
    EXPECT_EQ(fstrt, c.fstrt) << c.keys;
    EXPECT_EQ(spien, c.spien) << c.keys;
    EXPECT_EQ(lock_bit_1, c.lock_bit_1) << c.keys;
    EXPECT_EQ(lock_bit_2, c.lock_bit_2) << c.keys;
    EXPECT_TRUE(ends_with(out, "Enter command: q\n"));
  }
}

TEST_F(Commands, EditorScreenShowsTheValuesAndTheChoices) {
  spien = 0;
  std::string out = run(edit_lock_fuse, "q");
  EXPECT_EQ(out, kClear + screens::avr_fuse_editor(1, 0, 1, 1) + "q\n");
}

// A stop in the middle of a command (Linux job control): the platform
// leaves the socket idle and takes it; the command stops, drives nothing
// more, and says so in place of its results; the chip keeps what it took.
TEST_F(Commands, AStopCutsEachCommandShortAndNothingDrivesTheSocketAfter) {
  const struct {
    const char *name;
    void (*command)(void);
    int writes;         // port writes before the stop
    const char *words;  // what the command says
  } cases[] = {
      {"write flash", write_flash, 3000,
       "from there on nothing was written!\n"},
      {"read flash", read_flash, 3000, "from there on nothing was read!\n"},
      {"blank check", blank_check, 3000,
       "from there on nothing was checked!\n"},
      {"verify flash", verify_flash, 3000,
       "from there on nothing was verified!\n"},
      {"write eeprom", write_eeprom, 3000,
       "from there on nothing was written!\n"},
      {"erase", erase, 60, "the command did not complete!\n"},
      {"write fuse", write_fuse, 60, "the command did not complete!\n"},
      {"write lock", write_lock, 60, "the command did not complete!\n"},
      {"read fuse and lock", read_lock_fuse, 60,
       "the command did not complete!\n"},
      {"read signature", read_signature, 60, "the command did not complete!\n"},
  };
  for (const auto &c : cases) {
    SetUp();
    for (int w = 0; w < FLASH_WORDS; w++)
      flash[w] = (uint16_t)(0x0101 * (w & 0x7F));
    memset(eeprom, 0x5A, sizeof eeprom);
    signature[0] = 0x77;
    fake::clear_trace();
    fake::take_socket_after(c.writes);
    std::string out = run(c.command);
    EXPECT_TRUE(plat_socket_taken()) << c.name;
    EXPECT_NE(out.find("\n\b* ALL03 Error - Interrupted"), std::string::npos)
        << c.name << ": " << out;
    EXPECT_TRUE(ends_with(out, c.words)) << c.name << ": " << out;
    EXPECT_EQ(out.find("OK\n"), std::string::npos) << c.name;
    EXPECT_EQ(out.find("Timeout"), std::string::npos) << c.name;
    EXPECT_EQ(out.find("Signature["), std::string::npos) << c.name;
    EXPECT_EQ(signature[0], 0x77) << c.name;
    // The trace ends with the idle state the platform gave the socket.
    std::vector<fake::reg> w = fake::reg_writes();
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[w.size() - 2].id, 0xF7) << c.name;
    EXPECT_EQ(w.back().id, 0xE7) << c.name;
    EXPECT_EQ(sim::event_count(sim::EV_DAMAGE), 0) << sim::last_event();
    // Each byte the chip took is the image's; the key after the command
    // gives the socket back.
    for (int b = 0; b < 2 * FLASH_WORDS; b++) {
      uint8_t got = chip.mem().flash[b];
      uint8_t want = (uint8_t)(flash[b / 2] >> (8 * (b & 1)));
      ASSERT_TRUE(got == 0xFF || got == want) << c.name << ", byte " << b;
    }
    fake::set_keys("\r");
    EXPECT_EQ(con_getch(), 13);
    EXPECT_FALSE(plat_socket_taken());
  }
}

// Where the write was cut short is where its line says, and only the
// words before it are in the chip.
TEST_F(Commands, AStoppedFlashWriteSaysWhereItStopped) {
  for (int w = 0; w < FLASH_WORDS; w++)
    flash[w] = 0x1234;
  fake::take_socket_after(20000);
  std::string out = run(write_flash);
  size_t at = out.find("Interrupted at address ");
  ASSERT_NE(at, std::string::npos) << out;
  unsigned stopped = (unsigned)strtoul(out.c_str() + at + 23, nullptr, 16);
  EXPECT_GT(stopped, 0u);
  EXPECT_NE(out.find("Address: " + std::string(out, at + 23, 4) + "\r"),
            std::string::npos);
  for (unsigned w = 0; w < FLASH_WORDS; w++) {
    if (w < stopped) {
      ASSERT_EQ(chip_word((int)w), 0x1234) << w;
    } else if (w > stopped) {
      ASSERT_EQ(chip_word((int)w), 0xFFFF) << w;
    }
  }
  EXPECT_EQ(sim::event_count(sim::EV_DAMAGE), 0) << sim::last_event();
}

}  // namespace
