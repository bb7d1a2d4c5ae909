// The chip commands on a virtual AT89C5x through the fake platform: what
// they print, the pulses the chip sees, what it holds afterwards, and the
// idle socket after every command.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "mcsprog/mcsprog.h"
#include "sim/events.h"
#include "tests/fake/calibrate.h"
#include "tests/fake/fake_platform.h"
#include "tests/mcs/mcs_fixture.h"
#include "tests/util/screens.h"

namespace {

using screens::ends_with;
using screens::kClear;

const std::string &kInsert = screens::kMcsInsert;
const std::string &kTimingError = screens::kMcsTimingError;

class McsCommands : public mcstest::WithChip {
 protected:
  int protocol_errors() { return sim::event_count(sim::EV_PROTOCOL); }
};

TEST_F(McsCommands, EachCommandsDialogue) {
  struct {
    void (*command)(void);
    const char *start;
    std::string end;
  } cases[] = {
      {erase, "*** CHIP ERASE ***\n\n", "ERASING...\nOK\n"},
      {write, "*** WRITE FLASH ***\n\n", "\nOK\n"},
      {read, "*** READ FLASH ***\n\n", "Address: 1fff\r\nOK\n"},
      {blank_check, "*** BLANK CHECK ***\n\n",
       "Address: 1fff\r\nFlash is blank\nOK\n"},
      {verify, "*** VERIFY ***\n\n", "Address: 1fff\r\nErrors: 0\nOK\n"},
      {read_signature, "*** READ SIGNATURE ***\n\n",
       "READING...\n" + screens::signature_lines("1e 52 ff") + "OK\n"},
      {write_lock_bits, "*** WRITE LOCK BITS ***\n\n", "WRITING...\nOK\n"},
  };
  for (const auto &c : cases) {
    // Keys before Enter are dropped; Enter starts the command.
    std::string out = command(c.command, "x\r");
    EXPECT_EQ(out.substr(0, 4 + strlen(c.start) + kInsert.size()),
              kClear + c.start + kInsert)
        << c.start;
    EXPECT_TRUE(ends_with(out, c.end)) << out.substr(out.size() - 60);
  }
  EXPECT_EQ(protocol_errors(), 0) << sim::last_event();
}

TEST_F(McsCommands, OneByteGivesOnePulseWithItsAddressAndData) {
  flash[0x0123] = 0x5A;
  std::string out = command(write);
  ASSERT_EQ(socket.pulses.size(), 1u);
  const mcstest::prog_pulse &p = socket.pulses[0];
  EXPECT_EQ(p.mode, FPM_WRITE_FLASH);
  EXPECT_EQ(p.address, 0x0123u);
  EXPECT_EQ(p.data, 0x5A);
  EXPECT_TRUE(p.vpp_12v);
  EXPECT_GE(p.width_ns, 100000u);  // 100 us and the register write
  EXPECT_LE(p.width_ns, 110000u);  // tGLGH max
  EXPECT_EQ(chip.code(0x0123), 0x5A);
  // Every address is shown, the skipped ones too.
  for (const char *line : {"Address: 0000\r", "Address: 0122\r",
                           "Address: 0123\r", "Address: 1fff\r\nOK\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
  EXPECT_EQ(protocol_errors(), 0) << sim::last_event();
}

TEST_F(McsCommands, AllFFImageProgramsNothing) {
  command(write);
  EXPECT_TRUE(socket.pulses.empty());
}

// A sparse image (each write costs a ready wait) reaching the range's end.
TEST_F(McsCommands, ImageProgrammedVerifiedAndReadBackOverEachRange) {
  struct {
    void (*set_model)(void);
    unsigned last;
    const char *chip;
  } cases[] = {{set_model_51, 0x0FFF, "at89c51"},
               {set_model_52, 0x1FFF, "at89c52"},
               {set_model_55, 0x2FFF, "at89c55"}};
  for (const auto &c : cases) {
    use_chip(c.chip);
    c.set_model();
    int bytes = 0;
    for (unsigned a = 0; a <= c.last; a++) {
      bool used = a % 97 == 0 || a == c.last || (a & 0xFFF) == 0xFFE;
      flash[a] = used ? (uint8_t)(a >> 4) : 0xFF;
      bytes += flash[a] != 0xFF;
    }
    command(write);
    EXPECT_TRUE(ends_with(command(verify), "\nErrors: 0\nOK\n")) << c.chip;
    uint8_t written[FLASH_BYTES];
    memcpy(written, flash, sizeof written);
    memset(flash, 0, sizeof flash);
    command(read);
    EXPECT_EQ(memcmp(flash, written, c.last + 1), 0) << c.chip;
    EXPECT_EQ(flash[c.last + 1], 0) << "beyond the range: unchanged";
    EXPECT_TRUE(ends_with(
        command(blank_check),
        "\nFlash not blank! " + std::to_string(bytes) + " errors!\nOK\n"))
        << c.chip;
    command(erase);
    EXPECT_TRUE(ends_with(command(blank_check), "\nFlash is blank\nOK\n"));
    fake::clear_trace();
  }
  EXPECT_EQ(protocol_errors(), 0) << sim::last_event();
}

TEST_F(McsCommands, VerifyComparesTheRangeOnly) {
  set_model_51();
  flash[0x0FFF] = 0x00;
  flash[0x1000] = 0x00;  // beyond the AT89C51's range
  EXPECT_TRUE(ends_with(command(verify), "Address: 0fff\r\nErrors: 1\nOK\n"));
}

TEST_F(McsCommands, LockBitsTwoAndThreeAreTwoPulsesAtAddress30) {
  lock_bit_2 = lock_bit_3 = 0;
  std::string out = command(write_lock_bits);
  EXPECT_TRUE(ends_with(
      out, "WRITING...\nWRITING LOCK BIT 2\nWRITING LOCK BIT 3\nOK\n"));
  ASSERT_EQ(socket.pulses.size(), 2u);
  EXPECT_EQ(socket.pulses[0].mode, FPM_WRITE_LOCK_BIT_2);
  EXPECT_EQ(socket.pulses[1].mode, FPM_WRITE_LOCK_BIT_3);
  for (const auto &p : socket.pulses) {
    EXPECT_EQ(p.address, 0x30u);
    EXPECT_TRUE(p.vpp_12v);
  }
  EXPECT_FALSE(chip.lock_bit(1));
  EXPECT_TRUE(chip.lock_bit(2));
  EXPECT_TRUE(chip.lock_bit(3));
  EXPECT_EQ(protocol_errors(), 0) << sim::last_event();
}

TEST_F(McsCommands, AllThreeWishesAtOneGiveNoPulseButTheFullFrame) {
  command(write_lock_bits);
  EXPECT_TRUE(socket.pulses.empty());
  EXPECT_TRUE(socket.saw_12v);
}

TEST_F(McsCommands, TimeoutsEndTheCommandWithOK) {
  use_chip("at89c52-stuck");
  flash[0x0005] = 0x00;
  flash[0x0006] = 0x00;
  std::string out = command(write);
  EXPECT_TRUE(ends_with(out, "Address: 0005\rTIMEOUT IN WRITING!\n\nOK\n"));
  EXPECT_EQ(socket.pulses.size(), 1u);
  EXPECT_EQ(out.find("Address: 0006"), std::string::npos);

  use_chip("at89c52-stuck");
  socket.clear();
  lock_bit_1 = lock_bit_2 = lock_bit_3 = 0;
  EXPECT_TRUE(ends_with(command(write_lock_bits),
                        "WRITING...\nWRITING LOCK BIT 1\nTIMEOUT IN "
                        "WRITING!\nOK\n"));
  EXPECT_EQ(socket.pulses.size(), 1u);
}

TEST_F(McsCommands, PulseLengths) {
  flash[0] = 0x00;
  lock_bit_1 = 0;
  for (int long_pulse : {0, 1}) {
    long_delay = long_pulse;
    socket.clear();
    command(erase);
    command(write);
    command(write_lock_bits);
    ASSERT_EQ(socket.pulses.size(), 3u);
    uint64_t want_us = long_pulse ? 10000 : 100;
    EXPECT_EQ(socket.pulses[0].mode, FPM_CHIP_ERASE);
    EXPECT_NEAR((double)socket.pulses[0].width_ns / 1000, 10000, 150);
    for (int i : {1, 2})
      EXPECT_NEAR((double)socket.pulses[i].width_ns / 1000, want_us,
                  want_us / 50.0 + 3)
          << long_pulse;
  }
}

TEST_F(McsCommands, TwelveVoltsOnlyInsideTheWritingCommandsAndOnlyAt12V) {
  flash[0] = 0x00;
  lock_bit_3 = 0;
  struct {
    void (*command)(void);
    bool writes;
  } cases[] = {{erase, true},          {write, true},   {write_lock_bits, true},
               {read, false},          {verify, false}, {blank_check, false},
               {read_signature, false}};
  for (int vpp : {12, 5}) {
    programming_voltage = vpp;
    for (const auto &c : cases) {
      socket.clear();
      command(c.command);
      EXPECT_EQ(socket.saw_12v, c.writes && vpp == 12) << vpp;
    }
  }
}

// 12 V comes on right after programming mode is entered, before the mode
// is chosen, and goes off on its own just before the idle socket.
TEST_F(McsCommands, TwelveVoltsAroundTheWritingCommandsSteps) {
  for (void (*c)(void) : {erase, write, write_lock_bits}) {
    fake::clear_trace();
    command(c);
    std::vector<fake::reg> w = fake::reg_writes();
    ASSERT_GE(w.size(), 70u);
    // chip_init's 41 writes (the AT89C52: no A13), then set_nea_12v's 6,
    // the last one Vhh on.
    EXPECT_EQ(w[40], (fake::reg{true, 0xE3, 0xE1}));
    EXPECT_EQ(w[46], (fake::reg{true, 0xF3, 0x40}));
    // Vhh off, then init_h's 22 writes.
    size_t n = w.size();
    EXPECT_EQ(w[n - 23], (fake::reg{true, 0xF3, 0x00}));
    EXPECT_EQ(w[n - 22], (fake::reg{true, 0xE8, 0x00}));
    EXPECT_EQ(w[n - 1], (fake::reg{true, 0xE7, 15}));
  }
}

TEST_F(McsCommands, WithoutTimingTheWritingCommandsRefuseBeforeTheScreen) {
  fake::calibrate(0);
  flash[0] = 0x00;
  lock_bit_1 = 0;
  for (void (*c)(void) : {erase, write, write_lock_bits}) {
    int clears = fake::clears();
    EXPECT_EQ(command(c, ""), kTimingError);
    EXPECT_EQ(fake::clears(), clears);
  }
  EXPECT_TRUE(socket.pulses.empty());
  chip.set_code(0x1FFF, 0x12);
  EXPECT_TRUE(ends_with(command(read_signature), "=52\nSignature[2]=ff\nOK\n"));
  EXPECT_TRUE(ends_with(command(blank_check), "1 errors!\nOK\n"));
  command(read);
  EXPECT_EQ(flash[0x1FFF], 0x12);
  EXPECT_TRUE(ends_with(command(verify), "\nErrors: 0\nOK\n"));
}

TEST_F(McsCommands, ProgrammingAtFiveVolts) {
  use_chip("at89c52-5v");
  programming_voltage = 5;
  flash[0x100] = 0x42;
  command(write);
  EXPECT_EQ(chip.code(0x100), 0x42);
  // A 12 V chip is not programmed at logic level.
  use_chip("at89c52");
  command(write);
  EXPECT_EQ(chip.code(0x100), 0xFF);
  EXPECT_EQ(protocol_errors(), 1);
  EXPECT_TRUE(ends_with(command(verify), "\nErrors: 1\nOK\n"));
}

TEST_F(McsCommands, LockBitEditor) {
  int r;
  std::string out =
      mcstest::run(edit_lock_bits, std::string("aZ\0;\x7f", 5) + "dEq", &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(lock_bit_1, 0);
  EXPECT_EQ(lock_bit_2, 1);
  EXPECT_EQ(lock_bit_3, 0);
  const std::string screen = screens::mcs_lock_editor(1, 1, 1);
  EXPECT_EQ(out.substr(0, 4 + screen.size() + 2), kClear + screen + "a\n");
  // Z is echoed and changes nothing; F1 and DEL are not echoed.
  EXPECT_NE(out.find("Enter command: Z\n\33[2J"), std::string::npos);
  EXPECT_NE(out.find("Enter command: \33[2J"), std::string::npos);
  EXPECT_TRUE(ends_with(
      out, "LOCK BIT 3= 0" + screen.substr(screen.find("\n\nA)")) + "q\n"));
}

TEST_F(McsCommands, SettingsScreen) {
  const std::string keys = std::string("c\rH7dG\0;q", 9);
  std::string out = mcstest::run(edit_model_and_voltage, keys);
  EXPECT_EQ(micro_controller_model, 5);
  EXPECT_EQ(max_flash_addr, 0x3000);
  EXPECT_EQ(programming_voltage, 5);
  EXPECT_EQ(long_delay, 1);
  const std::string first =
      kClear + screens::mcs_settings(2, 12, "100us") + "c\n";
  EXPECT_EQ(out.substr(0, first.size()), first);
  for (const char *echo :
       {"Enter command: H\n", "Enter command: 7\n", "Enter command: \33[2J"})
    EXPECT_NE(out.find(echo), std::string::npos) << echo;
  EXPECT_NE(out.find(screens::mcs_settings_line(5, 5, "10ms")),
            std::string::npos);
  // The image is not touched by a change of model.
  flash[0x2FFF] = 0x12;
  mcstest::run(edit_model_and_voltage, "aFEq");
  EXPECT_EQ(max_flash_addr, 0x1000);
  EXPECT_EQ(long_delay, 0);
  EXPECT_EQ(programming_voltage, 12);
  EXPECT_EQ(flash[0x2FFF], 0x12);
  mcstest::run(edit_model_and_voltage, "Bq");
  EXPECT_EQ(micro_controller_model, 2);
  EXPECT_EQ(max_flash_addr, 0x2000);
}

// A stop in the middle of a command (Linux job control): the platform
// leaves the socket idle and takes it; the command stops, drives nothing
// more (no lock bit after the one under way), says so in place of its
// results, and the chip keeps each byte it took.
TEST_F(McsCommands, AStopCutsEachCommandShort) {
  const struct {
    const char *name;
    void (*command)(void);
    int writes;         // port writes before the stop
    const char *words;  // what the command says
  } cases[] = {
      {"write", write, 3000, "from there on nothing was written!\n"},
      {"read", read, 3000, "from there on nothing was read!\n"},
      {"blank check", blank_check, 3000,
       "from there on nothing was checked!\n"},
      {"verify", verify, 3000, "from there on nothing was verified!\n"},
      {"erase", erase, 60, "the command did not complete!\n"},
      {"signature", read_signature, 60, "the command did not complete!\n"},
      {"lock bits", write_lock_bits, 60, "the command did not complete!\n"},
  };
  for (const auto &c : cases) {
    SetUp();
    for (unsigned a = 0; a < max_flash_addr; a++)
      flash[a] = (uint8_t)(a & 0x7F);
    lock_bit_1 = lock_bit_2 = lock_bit_3 = 0;
    signature[0] = 0x77;
    fake::clear_trace();
    fake::take_socket_after(c.writes);
    std::string out = command(c.command);
    EXPECT_NE(out.find("\n\b* ALL03 Error - Interrupted"), std::string::npos)
        << c.name << ": " << out;
    EXPECT_TRUE(ends_with(out, c.words)) << c.name << ": " << out;
    EXPECT_EQ(out.find("OK\n"), std::string::npos) << c.name;
    EXPECT_EQ(out.find("TIMEOUT"), std::string::npos) << c.name;
    EXPECT_EQ(out.find("WRITING LOCK BIT 2"), std::string::npos) << c.name;
    EXPECT_EQ(signature[0], 0x77) << c.name;
    EXPECT_FALSE(chip.lock_bit(2)) << c.name;
    for (unsigned a = 0; a < max_flash_addr; a++)
      ASSERT_TRUE(chip.code(a) == 0xFF || chip.code(a) == flash[a])
          << c.name << ", byte " << a;
    EXPECT_EQ(sim::event_count(sim::EV_DAMAGE), 0) << sim::last_event();
  }
}

}  // namespace
