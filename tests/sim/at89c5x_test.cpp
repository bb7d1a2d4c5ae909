// The virtual AT89C5x chips against their datasheets' programming mode,
// driven register by register through the virtual card with a clock the
// test moves.
#include "sim/at89c5x.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "sim/chip_file.h"
#include "sim/events.h"
#include "tests/sim/card_registers.h"

namespace {

const uint64_t US = 1000;

// Mode codes: P2.6 bit 0, P2.7 bit 1, P3.6 bit 2, P3.7 bit 3.
enum {
  READ_SIGNATURE = 0,
  ERASE = 1,
  LOCK_2 = 3,
  LOCK_3 = 5,
  READ_CODE = 12,
  WRITE_CODE = 14,
  LOCK_1 = 15
};

// The flash programming mode's sequences of the datasheets, on the card.
struct at89_programming : card_registers {
  // The steps of entering programming mode: ground, levels, Vcc on pin 40,
  // clock, RST up, PSEN low, PROG and EA high, data and address all ones.
  void enter() {
    wr(OTHER, 0x00);     // ground on pin 20
    wr(VCC_LEVEL, 139);  // 4.96 V
    wr(VHH_LEVEL, 210);  // 12.0 V
    pin(40, 1);
    vcc(40, 1);
    wr(OTHER, 0x30);  // oscillator on pins 18 and 19
    pin(9, 0);
    pin(9, 1);
    pin(29, 0);
    pin(30, 1);
    pin(31, 1);
    data(0xFF);
    address(0xFFFF);
  }
  void vpp_12v(int on) {
    pin(31, 1);
    vhh(31, on);
  }
  void address(unsigned a) {
    for (int i = 0; i < 8; i++)
      pin(1 + i, (a >> i) & 1);
    for (int i = 0; i < 6; i++)
      pin(21 + i, (a >> (8 + i)) & 1);
  }
  void data(int d) {
    for (int i = 0; i < 8; i++)
      pin(39 - i, (d >> i) & 1);
  }
  void mode(int code) {
    const int pins[4] = {27, 28, 16, 17};
    for (int i = 0; i < 4; i++)
      pin(pins[i], (code >> i) & 1);
  }
  // PROG low, a wait, PROG high.
  void pulse_us(uint64_t low_us) {
    pin(30, 0);
    wait(low_us * US);
    pin(30, 1);
  }
  // P0.7 on pin 32 (bank 3, bit 7), P0.6 to P0.0 on pins 33 to 39.
  int read_data() {
    data(0xFF);
    int hi = rd(LOGIC + 4), lo = rd(LOGIC + 3);
    int d = 0;
    for (int i = 0; i < 7; i++)
      d |= ((hi >> (6 - i)) & 1) << i;
    return d | (lo & 0x80);
  }
  int read_byte(unsigned a, int code = READ_CODE) {
    mode(code);
    address(a);
    return read_data();
  }
  // The code byte write mode, with its address and data.
  void select_write(unsigned a, int d) {
    mode(WRITE_CODE);
    address(a);
    data(d);
  }
  // Its PROG pulse.
  void start_write(unsigned a, int d, uint64_t low_us = 100) {
    select_write(a, d);
    pulse_us(low_us);
  }
  // A code byte written as the datasheet's algorithm gives it; true when
  // RDY/BSY came back within tWC (2 ms).
  bool write_byte(unsigned a, int d, uint64_t low_us = 100) {
    start_write(a, d, low_us);
    return wait_ready();
  }
  bool wait_ready(uint64_t limit_us = 2000) {
    uint64_t end = t + limit_us * US;
    while (t < end)
      if (read_pin(14))
        return true;
    return false;
  }
};

struct At89 : ::testing::Test {
  void SetUp() override { sim::clear_events(); }
  // A chip in the socket, in programming mode, 12 V on EA/VPP for the 12 V
  // chips and logic high for the -5v chips.
  void insert(const char *name, bool enter = true) {
    prog.power_off();
    chip = sim::at89c5x(*sim::find_at89_part(name));
    prog.card.plug(&chip);
    if (!enter)
      return;
    prog.enter();
    if (!chip.part().low_voltage)
      prog.vpp_12v(1);
    prog.wait(20 * US);  // tSHGL
  }
  int protocol_errors() { return sim::event_count(sim::EV_PROTOCOL); }
  int damage() { return sim::event_count(sim::EV_DAMAGE); }
  std::string last() { return sim::last_event(); }

  sim::at89c5x chip{*sim::find_at89_part("at89c52")};
  at89_programming prog;
};

TEST_F(At89, SignatureOfEveryChip) {
  struct {
    const char *name;
    int sig[3];
  } cases[] = {
      {"at89c51", {0x1E, 0x51, 0xFF}},    {"at89c52", {0x1E, 0x52, 0xFF}},
      {"at89c55", {0x1E, 0x55, 0xFF}},    {"at89c51-5v", {0x1E, 0x51, 0x05}},
      {"at89c52-5v", {0x1E, 0x52, 0x05}}, {"at89c55-5v", {0x1E, 0x55, 0x05}},
  };
  for (const auto &c : cases) {
    insert(c.name);
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(prog.read_byte(0x30 + i, READ_SIGNATURE), c.sig[i])
          << c.name << " byte " << i;
    EXPECT_EQ(prog.read_byte(0x30, READ_CODE), 0xFF) << c.name;
  }
  EXPECT_EQ(protocol_errors(), 0);
  EXPECT_EQ(damage(), 0);
}

TEST_F(At89, ByteWriteIsSelfTimedWithRdyBsyLow) {
  insert("at89c52");
  EXPECT_EQ(prog.read_pin(14), 1);
  prog.start_write(0x1234, 0x5A);
  uint64_t rose = prog.t;
  EXPECT_EQ(prog.read_pin(14), 0);
  ASSERT_TRUE(prog.wait_ready());
  uint64_t busy_ns = prog.t - rose;
  EXPECT_GE(busy_ns, 1000 * US);  // the model's 1.5 ms, within tWC 2.0 ms
  EXPECT_LE(busy_ns, 2000 * US);
  EXPECT_EQ(prog.read_byte(0x1234), 0x5A);
  EXPECT_EQ(chip.code(0x1234), 0x5A);
  EXPECT_EQ(protocol_errors(), 0);
}

TEST_F(At89, NothingIsDrivenOutsideProgrammingMode) {
  insert("at89c52", false);
  chip.set_code(0, 0x00);
  EXPECT_EQ(prog.read_byte(0), 0xFF);  // unpowered
  prog.enter();
  prog.pin(9, 0);  // RST low: not in programming mode
  EXPECT_EQ(prog.read_byte(0), 0xFF);
  prog.pin(9, 1);
  EXPECT_EQ(prog.read_byte(0), 0x00);
  prog.wr(card_registers::OTHER, 0x00);  // clock off
  EXPECT_EQ(prog.read_byte(0), 0xFF);
}

TEST_F(At89, TwelveVoltChipIgnoresAWriteAtLogicLevel) {
  insert("at89c52", false);
  prog.enter();  // EA/VPP at logic high only
  prog.wait(20 * US);
  EXPECT_TRUE(prog.write_byte(0x10, 0x00));
  EXPECT_EQ(chip.code(0x10), 0xFF);
  EXPECT_EQ(protocol_errors(), 1);
  EXPECT_NE(last().find("only with 12 V"), std::string::npos) << last();
  EXPECT_EQ(damage(), 0);
}

TEST_F(At89, LowVoltageChipProgramsAtLogicHighAndIsHarmedBy12V) {
  insert("at89c51-5v");
  EXPECT_TRUE(prog.write_byte(0x10, 0x42));
  EXPECT_EQ(chip.code(0x10), 0x42);
  EXPECT_EQ(protocol_errors(), 0);
  prog.vpp_12v(1);
  EXPECT_EQ(damage(), 1);
  EXPECT_NE(last().find("pin 31 at 12.0 V"), std::string::npos) << last();
  prog.wait(20 * US);
  prog.write_byte(0x11, 0x42);
  EXPECT_EQ(chip.code(0x11), 0xFF);
}

TEST_F(At89, TwelveVoltsOnAnyOtherPinIsDamage) {
  for (int p : {9, 30, 40, 1}) {
    sim::clear_events();
    insert("at89c52");
    prog.vhh(p, 1);
    EXPECT_EQ(damage(), 1) << "pin " << p;
    EXPECT_NE(last().find("pin " + std::to_string(p) + " at 12.0 V"),
              std::string::npos)
        << last();
    prog.vhh(p, 0);
  }
  sim::clear_events();
  insert("at89c52");  // 12 V on EA/VPP of a 12 V chip is its purpose
  EXPECT_EQ(damage(), 0);
}

// Below tGLGH's 1 us nothing is written; beyond its 110 us the byte is
// written and the long pulse is a warning.
TEST_F(At89, ProgWidthOfAByteWrite) {
  struct {
    uint64_t access_ns, low_us;
    bool written, warned;
  } cases[] = {
      {1000, 0, true, false},    // two accesses: 2 us
      {1000, 98, true, false},   // fdelay_ms(0.1) and a register write
      {1000, 108, true, false},  // 110 us, tGLGH max
      {1000, 110, true, true},   // 112 us
      {1000, 9990, true, true},  // the 10 ms pulse of mcsprog -l
      {200, 0, false, false},    // 0.4 us, below tGLGH min 1 us
  };
  for (const auto &c : cases) {
    sim::clear_events();
    insert("at89c52");
    prog.access_ns = c.access_ns;
    bool ready = prog.write_byte(0x100, 0x12, c.low_us);
    prog.access_ns = 1000;
    EXPECT_EQ(ready, true) << c.low_us;
    EXPECT_EQ(chip.code(0x100), c.written ? 0x12 : 0xFF)
        << c.low_us << " us at " << c.access_ns << " ns an access";
    EXPECT_EQ(protocol_errors(), c.written ? 0 : 1) << c.low_us;
    EXPECT_EQ(sim::event_count(sim::EV_WARNING), c.warned ? 1 : 0) << c.low_us;
    if (!c.written || c.warned) {
      EXPECT_NE(last().find("tGLGH"), std::string::npos) << last();
    }
  }
}

TEST_F(At89, ChipEraseNeedsTenMillisecondsAndClearsLockBits) {
  struct {
    uint64_t low_us;
    bool erased;
  } cases[] = {
      {9998, true}, {9908, true}, {9000, false}, {5000, false}, {100, false}};
  for (const auto &c : cases) {
    sim::clear_events();
    insert("at89c52");
    chip.set_code(0, 0x00);
    chip.set_code(0x1FFF, 0x12);
    chip.set_lock_bit(1);
    chip.set_lock_bit(2);
    prog.mode(ERASE);
    prog.pulse_us(c.low_us);
    EXPECT_EQ(chip.code(0), c.erased ? 0xFF : 0x00) << c.low_us;
    EXPECT_EQ(chip.code(0x1FFF), c.erased ? 0xFF : 0x12) << c.low_us;
    EXPECT_EQ(chip.lock_bit(1), !c.erased);
    EXPECT_EQ(chip.lock_bit(2), !c.erased);
    EXPECT_EQ(protocol_errors(), c.erased ? 0 : 1) << c.low_us;
    EXPECT_EQ(prog.read_pin(14), 1);  // erase gives no busy signal
  }
}

TEST_F(At89, AddressesWrapAtEachChipsAddressLines) {
  struct {
    const char *name;
    unsigned written, lands;
  } cases[] = {
      {"at89c51", 0x1005, 0x0005}, {"at89c52", 0x1005, 0x1005},
      {"at89c52", 0x2005, 0x0005}, {"at89c55", 0x2005, 0x2005},
      {"at89c55", 0x2FFF, 0x2FFF}, {"at89c55", 0x4005, 0x0005},
  };
  for (const auto &c : cases) {
    insert(c.name);
    ASSERT_TRUE(prog.write_byte(c.written, 0x3C));
    EXPECT_EQ(chip.code(c.lands), 0x3C) << c.name << " " << c.written;
    EXPECT_EQ(prog.read_byte(c.lands), 0x3C) << c.name;
    if (c.lands != 0x0005) {
      EXPECT_EQ(chip.code(0x0005), 0xFF) << c.name;
    }
  }
  EXPECT_EQ(protocol_errors(), 0);
}

TEST_F(At89, LockBitsAsTheLockTableSays) {
  insert("at89c52");
  ASSERT_TRUE(prog.write_byte(0x20, 0x99));
  // Lock bit 1 (mode 2): further programming disabled, verify still works.
  prog.mode(LOCK_1);
  prog.pulse_us(100);
  ASSERT_TRUE(prog.wait_ready());
  EXPECT_TRUE(chip.lock_bit(1));
  EXPECT_TRUE(prog.write_byte(0x21, 0x11));
  EXPECT_EQ(chip.code(0x21), 0xFF);
  EXPECT_EQ(prog.read_byte(0x20), 0x99);
  // Lock bits 2 and 3: verify disabled too; the signature still reads.
  for (int m : {LOCK_2, LOCK_3}) {
    prog.mode(m);
    prog.pulse_us(100);
    ASSERT_TRUE(prog.wait_ready());
  }
  EXPECT_TRUE(chip.lock_bit(2));
  EXPECT_TRUE(chip.lock_bit(3));
  EXPECT_EQ(prog.read_byte(0x20), 0xFF);
  EXPECT_EQ(prog.read_byte(0x31, READ_SIGNATURE), 0x52);
  EXPECT_EQ(protocol_errors(), 0);
}

TEST_F(At89, SequencesTheDatasheetDoesNotAllow) {
  struct {
    const char *what;
    void (*run)(at89_programming &p, sim::at89c5x &c);
    const char *report;
  } cases[] = {
      {"non-blank byte",
       [](at89_programming &p, sim::at89c5x &c) {
         c.set_code(0x40, 0xF0);
         p.write_byte(0x40, 0x00);
       },
       "needs a chip erase"},
      {"pulse while busy",
       [](at89_programming &p, sim::at89c5x &) {
         p.start_write(0x40, 0x01);
         p.address(0x41);
         p.pulse_us(100);
       },
       "write cycle runs"},
      {"pulse in a read mode",
       [](at89_programming &p, sim::at89c5x &) {
         p.mode(READ_CODE);
         p.address(0x41);
         p.pulse_us(100);
       },
       "no write is selected"},
      {"data changed while PROG low",
       [](at89_programming &p, sim::at89c5x &) {
         p.select_write(0x41, 0x01);
         p.pin(30, 0);
         p.data(0x02);
         p.pin(30, 1);
       },
       "changed while PROG"},
      {"VPP removed 2 us after PROG rose",
       [](at89_programming &p, sim::at89c5x &) {
         p.start_write(0x41, 0x01);
         p.vhh(31, 0);
       },
       "tGHSL"},
      {"PROG low 4 us after VPP came up",
       [](at89_programming &p, sim::at89c5x &) {
         p.vhh(31, 0);
         p.wait(50 * US);
         p.select_write(0x41, 0x01);
         p.vhh(31, 1);
         p.pulse_us(100);
       },
       "tSHGL"},
      {"power removed during the cycle",
       [](at89_programming &p, sim::at89c5x &) {
         p.start_write(0x41, 0x01);
         p.wait(20 * US);
         p.power_off();
       },
       "power removed"},
  };
  for (const auto &c : cases) {
    sim::clear_events();
    insert("at89c52");
    c.run(prog, chip);
    prog.wait(3000 * US);
    EXPECT_EQ(chip.code(0x41), 0xFF) << c.what;
    if (std::string(c.what) == "non-blank byte") {
      EXPECT_EQ(chip.code(0x40), 0xF0);
    }
    EXPECT_EQ(protocol_errors(), 1) << c.what;
    EXPECT_NE(last().find(c.report), std::string::npos)
        << c.what << ": " << last();
  }
}

TEST_F(At89, DataPollingGivesTheComplementOfBit7) {
  insert("at89c52");
  prog.start_write(0x50, 0x35);
  EXPECT_EQ(prog.read_byte(0x50), 0xB5);
  ASSERT_TRUE(prog.wait_ready());
  EXPECT_EQ(prog.read_byte(0x50), 0x35);
}

TEST_F(At89, StuckChipNeverGetsReady) {
  insert("at89c52-stuck");
  EXPECT_EQ(prog.read_pin(14), 1);
  EXPECT_FALSE(prog.write_byte(0x10, 0x00, 100));
  EXPECT_FALSE(prog.wait_ready(50000));
  EXPECT_EQ(chip.code(0x10), 0xFF);
}

// The faults put in (ALL03_FAULT): RDY/BSY that never returns once a write
// has begun, a flash byte that takes no write; a second call replaces the
// first, and the faulty part stays faulty whatever is put in.
TEST_F(At89, FaultsPutInAsTheyAreSet) {
  const struct {
    const char *what, *part;
    bool busy_before;  // a busy fault put in first
    bool never_ready;
    long bad_cell;
    unsigned address;
    bool ready, written;
  } cases[] = {
      {"busy", "at89c52", false, true, -1, 0x10, false, false},
      {"bad cell", "at89c52", false, false, 0x10, 0x10, true, false},
      {"beside the bad cell", "at89c52", false, false, 0x10, 0x11, true, true},
      {"bad cell above 8 K", "at89c55", false, false, 0x3FFF, 0x3FFF, true,
       false},
      {"busy, then none", "at89c52", true, false, -1, 0x10, true, true},
      {"the faulty part", "at89c52-stuck", false, false, -1, 0x10, false,
       false},
  };
  for (const auto &c : cases) {
    insert(c.part);
    sim::clear_events();
    if (c.busy_before)
      chip.set_faults(true, -1);
    chip.set_faults(c.never_ready, c.bad_cell);
    EXPECT_EQ(prog.write_byte(c.address, 0x00), c.ready) << c.what;
    if (!c.ready) {
      EXPECT_FALSE(prog.wait_ready(50000)) << c.what;
      EXPECT_EQ(prog.read_pin(14), 0) << c.what;
    }
    EXPECT_EQ(chip.code(c.address), c.written ? 0x00 : 0xFF) << c.what;
    if (c.ready) {
      EXPECT_EQ(prog.read_byte(c.address), c.written ? 0x00 : 0xFF) << c.what;
    }
    EXPECT_EQ(protocol_errors(), 0) << c.what << ": " << last();
  }
}

TEST_F(At89, MemoriesKeptInTheChipFile) {
  char dir[] = "/tmp/at89-test-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string file = std::string(dir) + "/chip";
  const sim::at89_part &c55 = *sim::find_at89_part("at89c55");
  char error[200];
  chip = sim::at89c5x(c55);
  ASSERT_TRUE(chip.keep_in(file.c_str(), error, sizeof error)) << error;
  chip.set_code(0x0000, 0x01);
  chip.set_code(0x4FFF, 0x02);
  chip.set_lock_bit(3);
  ASSERT_TRUE(chip.close_state(error, sizeof error)) << error;
  chip = sim::at89c5x(*sim::find_at89_part("at89c52"));
  chip = sim::at89c5x(c55);
  ASSERT_TRUE(chip.keep_in(file.c_str(), error, sizeof error)) << error;
  EXPECT_EQ(chip.code(0x0000), 0x01);
  EXPECT_EQ(chip.code(0x4FFF), 0x02);
  EXPECT_EQ(chip.code(0x2000), 0xFF);
  EXPECT_TRUE(chip.lock_bit(3));
  EXPECT_FALSE(chip.lock_bit(1));
  // The code bytes of the part's size, then the lock bits.
  uint8_t memories[20480 + 1];
  ASSERT_TRUE(
      sim::chip_file::read(file.c_str(), "at89c55", memories, sizeof memories));
  EXPECT_EQ(memories[0x0000], 0x01);
  EXPECT_EQ(memories[0x4FFF], 0x02);
  EXPECT_EQ(memories[20480], 0x04);  // lock bit 3
  unlink(file.c_str());
  rmdir(dir);
}

}  // namespace
