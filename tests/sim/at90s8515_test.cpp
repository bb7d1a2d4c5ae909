// The virtual AT90S8515 against its datasheet: entry into programming mode,
// loads, self-timed writes, pulse widths, locks, electrical abuse and the
// chip file. The chip sits in a virtual card driven register by register,
// with a clock the test steps.
#include "sim/at90s8515.h"

#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <string>

#include "sim/card.h"
#include "sim/chip_file.h"
#include "sim/clock.h"
#include "sim/events.h"
#include "tests/sim/card_registers.h"
#include "tests/util/session.h"

namespace {

enum {
  RESET = 9,
  RDY = 11,
  OE = 12,
  WR = 13,
  BS = 14,
  XA0 = 15,
  XA1 = 16,
  XTAL1 = 19
};
const uint64_t US = 1000, MS = 1000000;

// The parallel programming sequences of the datasheet, on the card, with
// the chip in its socket.
struct avr_programming : card_registers {
  sim::at90s8515 chip;

  explicit avr_programming(bool never_ready = false) {
    chip = sim::at90s8515(never_ready);
    card.plug(&chip);
    sim::clear_events();
  }

  // DATA on PB0 to PB7: the logic outputs of pins 1 to 8.
  void data(int byte) { logic_bank(0, byte); }

  // Vcc 5.0 V on pin 40; Vhh at 12.0 V and Vop at 6.9 V ready to switch.
  void power_on() {
    wr(VCC_LEVEL, 140);
    wr(VHH_LEVEL, 210);
    wr(VOP_LEVEL, 75);
    pin(40, 1);
    vcc(40, 1);
  }
  // 12 V on RESET, by way of a logic 1.
  void reset_to_12v() {
    pin(RESET, 1);
    vhh(RESET, 1);
  }
  // Supply, RESET and BS low, then 12 V on RESET.
  void enter() {
    pin(WR, 1);
    pin(OE, 1);
    power_on();
    reset_to_12v();
  }

  void load(bool xa1, bool xa0, bool bs, int byte) {
    pin(XA1, xa1);
    pin(XA0, xa0);
    pin(BS, bs);
    data(byte);
    pin(XTAL1, 1);
    pin(XTAL1, 0);
  }
  void command(int c) { load(1, 0, 0, c); }
  void address(int a) {
    load(0, 0, 1, a >> 8);
    load(0, 0, 0, a & 0xFF);
  }
  void data_byte(bool bs, int byte) { load(0, 1, bs, byte); }
  int read(bool bs) {
    pin(BS, bs);
    pin(OE, 0);
    data(0xFF);
    int v = rd(LOGIC);
    pin(OE, 1);
    return v;
  }
  void wr_pulse(uint64_t low_ns = 0) {
    pin(WR, 0);
    wait(low_ns);
    pin(WR, 1);
  }
  bool ready() {
    pin(RDY, 1);
    return (rd(LOGIC + 1) & 0x04) != 0;
  }
  bool wait_ready() {
    for (uint64_t until = t + 2 * MS; t < until;)
      if (ready())
        return true;
    return false;
  }

  void write_flash(int word, bool bs, int byte) {
    command(0x10);
    address(word);
    data_byte(bs, byte);
    wr_pulse();
  }
  int read_flash(int word, bool bs) {
    command(0x02);
    address(word);
    return read(bs);
  }
  void write_eeprom(int a, int byte) {
    command(0x11);
    address(a);
    data_byte(0, byte);
    wr_pulse();
  }
  int read_eeprom(int a) {
    command(0x03);
    address(a);
    return read(0);
  }
  void write_fuses(int byte, uint64_t low_ns) {
    command(0x40);
    data_byte(0, byte);
    wr_pulse(low_ns);
  }
  void write_lock(int byte) {
    command(0x20);
    data_byte(0, byte);
    wr_pulse();
  }
  void erase(uint64_t low_ns) {
    command(0x80);
    wr_pulse(low_ns);
  }
  int read_fuse_lock() {
    command(0x04);
    return read(1);
  }
  int read_signature(int i) {
    command(0x08);
    load(0, 0, 0, i);
    return read(0);
  }

  sim::at90s8515::memories &mem() { return chip.mem(); }
};

int protocol_errors() { return sim::event_count(sim::EV_PROTOCOL); }
int damage() { return sim::event_count(sim::EV_DAMAGE); }

// --- Entry into programming mode ---------------------------------------

TEST(At90s8515Entry, SupplyThenResetAndBsLowThen12VEntersProgramming) {
  avr_programming b;
  b.enter();
  EXPECT_TRUE(b.chip.programming());
  EXPECT_EQ(b.read_signature(0), 0x1E);
  EXPECT_EQ(b.read_signature(1), 0x93);
  EXPECT_EQ(b.read_signature(2), 0x01);
  EXPECT_EQ(protocol_errors(), 0) << sim::last_event();
  EXPECT_EQ(damage(), 0);
}

TEST(At90s8515Entry, ResetFallingFrom12VEndsProgrammingQuietly) {
  avr_programming b;
  b.enter();
  b.vhh(RESET, 0);
  EXPECT_FALSE(b.chip.programming());
  EXPECT_EQ(b.read_signature(0), 0xFF);  // DATA left to the pull-ups
  EXPECT_EQ(protocol_errors(), 0) << sim::last_event();
}

struct entry_case {
  const char *name;
  std::function<void(avr_programming &)> sequence;
};
void PrintTo(const entry_case &c, std::ostream *os) { *os << c.name; }

class At90s8515BadEntry : public ::testing::TestWithParam<entry_case> {};

TEST_P(At90s8515BadEntry, StaysOutOfProgrammingAndReports) {
  avr_programming b;
  GetParam().sequence(b);
  EXPECT_FALSE(b.chip.programming());
  EXPECT_GE(protocol_errors(), 1);
  EXPECT_EQ(damage(), 0);
  EXPECT_EQ(b.read_signature(0), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, At90s8515BadEntry,
    ::testing::Values(entry_case{"NoVcc",
                                 [](avr_programming &b) {
                                   b.wr(b.VHH_LEVEL, 210);
                                   b.reset_to_12v();
                                 }},
                      entry_case{"VccBelow4V5",
                                 [](avr_programming &b) {
                                   b.power_on();
                                   b.wr(b.VCC_LEVEL, 110);  // 3.8 V
                                   b.reset_to_12v();
                                 }},
                      entry_case{"BsHigh",
                                 [](avr_programming &b) {
                                   b.pin(BS, 1);
                                   b.enter();
                                 }},
                      entry_case{"ResetAtLogicOneBeyondTheResetTimeOut",
                                 [](avr_programming &b) {
                                   b.power_on();
                                   b.pin(RESET, 1);
                                   b.wait(17 *
                                          MS);  // FSTRT unprogrammed: 16 ms
                                   b.vhh(RESET, 1);
                                 }},
                      entry_case{"BsActivityWithin100nsOf12V",
                                 [](avr_programming &b) {
                                   b.pin(WR, 1);
                                   b.pin(OE, 1);
                                   b.power_on();
                                   b.pin(RESET, 1);
                                   b.access_ns = 10;
                                   b.vhh(RESET, 1);
                                   EXPECT_TRUE(b.chip.programming());
                                   b.pin(BS, 1);
                                 }},
                      entry_case{"ResetAbove12V5",
                                 [](avr_programming &b) {
                                   b.power_on();
                                   b.wr(b.VHH_LEVEL, 222);  // 12.7 V
                                   b.reset_to_12v();
                                 }}),
    [](const ::testing::TestParamInfo<entry_case> &i) {
      return std::string(i.param.name);
    });

// --- Loads, writes and reads --------------------------------------------

TEST(At90s8515Write, FlashByteIsBusyForTWLRHThenReadsBack) {
  avr_programming b;
  b.enter();
  b.command(0x10);
  b.address(0x123);
  b.data_byte(0, 0x5A);
  b.pin(WR, 0);
  uint64_t fell = b.t;
  b.pin(WR, 1);
  EXPECT_FALSE(b.ready());
  b.wait(fell + 690 * US - b.t);
  EXPECT_FALSE(b.ready());
  b.wait(fell + 710 * US - b.t);
  EXPECT_TRUE(b.ready());
  EXPECT_EQ(b.read_flash(0x123, 0), 0x5A);
  EXPECT_EQ(b.read_flash(0x123, 1), 0xFF);
  EXPECT_EQ(protocol_errors(), 0) << sim::last_event();
}

TEST(At90s8515Write, HighByteGoesToTheOddByteOfTheWord) {
  avr_programming b;
  b.enter();
  b.write_flash(0xFFF, 1, 0x12);
  ASSERT_TRUE(b.wait_ready());
  EXPECT_EQ(b.mem().flash[2 * 0xFFF + 1], 0x12);
  EXPECT_EQ(b.mem().flash[2 * 0xFFF], 0xFF);
  EXPECT_EQ(b.read_flash(0xFFF, 1), 0x12);
}

TEST(At90s8515Write, LoadWhileBusyIsRefusedAndReported) {
  avr_programming b;
  b.enter();
  b.write_flash(0x010, 0, 0x5A);
  b.load(0, 0, 0, 0x20);  // a new low address while busy
  EXPECT_EQ(protocol_errors(), 1);
  ASSERT_TRUE(b.wait_ready());
  b.pin(BS, 0);
  b.data_byte(0, 0x0F);
  b.wr_pulse();
  ASSERT_TRUE(b.wait_ready());
  EXPECT_EQ(b.mem().flash[2 * 0x010], 0x0A);  // 0x5A, then 0x0F: 1 to 0 only
  EXPECT_EQ(b.mem().flash[2 * 0x020], 0xFF);
}

struct bits_case {
  const char *name;
  std::function<void(avr_programming &, int)> write;
  std::function<int(avr_programming &)> read;
};
void PrintTo(const bits_case &c, std::ostream *os) { *os << c.name; }

class At90s8515OnlyClears : public ::testing::TestWithParam<bits_case> {};

TEST_P(At90s8515OnlyClears, ASecondWriteCannotSetBits) {
  avr_programming b;
  b.enter();
  GetParam().write(b, 0x0F);
  ASSERT_TRUE(b.wait_ready());
  GetParam().write(b, 0xF3);
  ASSERT_TRUE(b.wait_ready());
  EXPECT_EQ(GetParam().read(b), 0x03);
  EXPECT_EQ(protocol_errors(), 0) << sim::last_event();
}

INSTANTIATE_TEST_SUITE_P(
    Memories, At90s8515OnlyClears,
    ::testing::Values(
        bits_case{"FlashLow",
                  [](avr_programming &b, int v) { b.write_flash(7, 0, v); },
                  [](avr_programming &b) { return b.read_flash(7, 0); }},
        bits_case{"FlashHigh",
                  [](avr_programming &b, int v) { b.write_flash(7, 1, v); },
                  [](avr_programming &b) { return b.read_flash(7, 1); }},
        bits_case{"Eeprom",
                  [](avr_programming &b, int v) { b.write_eeprom(0x1FF, v); },
                  [](avr_programming &b) { return b.read_eeprom(0x1FF); }}),
    [](const ::testing::TestParamInfo<bits_case> &i) {
      return std::string(i.param.name);
    });

TEST(At90s8515Write, LockBitsOnlyProgramAndReadInTheirOwnPlaces) {
  avr_programming b;
  b.enter();
  EXPECT_EQ(b.read_fuse_lock(), 0xDF);  // factory: SPIEN programmed
  b.write_lock(0xFD);                   // lock bit 1
  ASSERT_TRUE(b.wait_ready());
  b.write_lock(0xFB);  // lock bit 2; lock bit 1 stays programmed
  ASSERT_TRUE(b.wait_ready());
  EXPECT_EQ(b.read_fuse_lock(), 0x1F);  // lock bits in bits 7 and 6
  EXPECT_EQ(b.mem().lock, 0xF9);
}

TEST(At90s8515Write, DataDrivenOnlyWhileOeIsLow) {
  avr_programming b;
  b.enter();
  b.command(0x08);
  b.load(0, 0, 0, 0);
  b.data(0xFF);
  EXPECT_EQ(b.rd(b.LOGIC), 0xFF);
  EXPECT_EQ(b.read(0), 0x1E);
  EXPECT_EQ(b.rd(b.LOGIC), 0xFF);
}

TEST(At90s8515Write, BsChangedWithWrInOneRegisterWriteIsRefused) {
  avr_programming b;
  b.enter();
  b.command(0x10);
  b.address(0);
  b.data_byte(1, 0x00);
  b.logic_bank(1, b.logic[1] & ~0x30);  // BS and WR low at once
  b.pin(WR, 1);
  EXPECT_GE(protocol_errors(), 1);
  EXPECT_TRUE(b.ready());
  EXPECT_EQ(b.mem().flash[0], 0xFF);
  EXPECT_EQ(b.mem().flash[1], 0xFF);
}

// A flash write spoiled is one report, and the byte is lost.
TEST(At90s8515Write, ASpoiledWriteLosesTheByte) {
  const struct {
    const char *what;
    void (*spoil)(avr_programming &b);
  } cases[] = {
      {"too short a WR pulse",
       [](avr_programming &b) {
         b.command(0x10);
         b.address(0);
         b.data_byte(0, 0x00);
         b.access_ns = 10;  // WR low for two port accesses: 20 ns
         b.wr_pulse();
         b.access_ns = 1000;
       }},
      {"the supply removed during the write",
       [](avr_programming &b) {
         b.write_flash(0, 0, 0x00);
         b.power_off();
       }},
  };
  for (const auto &c : cases) {
    avr_programming b;
    b.enter();
    c.spoil(b);
    EXPECT_EQ(protocol_errors(), 1) << c.what;
    b.wait(MS);
    EXPECT_EQ(b.mem().flash[0], 0xFF) << c.what;
  }
}

// --- Pulse-timed writes --------------------------------------------------

TEST(At90s8515Pulse, FuseWriteNeedsTWLWH_PFBAndMayUnprogram) {
  avr_programming b;
  b.enter();
  b.write_fuses(0xDE, 990 * US);
  EXPECT_EQ(protocol_errors(), 1);
  EXPECT_EQ(b.mem().fuses, 0xDF);
  EXPECT_TRUE(b.ready());  // no RDY/BSY activity
  b.write_fuses(0xDE, 1000 * US);
  EXPECT_EQ(b.read_fuse_lock(), 0xDE);
  b.write_fuses(0xFF, 1500 * US);  // a 1 unprograms a fuse
  EXPECT_EQ(b.read_fuse_lock(), 0xFF);
  EXPECT_EQ(protocol_errors(), 1);
  EXPECT_EQ(sim::event_count(sim::EV_WARNING), 0);
  // Beyond the 1.8 ms maximum the fuses are written, with a warning.
  b.write_fuses(0xDE, 2500 * US);
  EXPECT_EQ(b.read_fuse_lock(), 0xDE);
  EXPECT_EQ(protocol_errors(), 1);
  EXPECT_EQ(sim::event_count(sim::EV_WARNING), 1);
  EXPECT_NE(std::string(sim::last_event()).find("tWLWH_PFB"),
            std::string::npos);
}

TEST(At90s8515Pulse, ChipEraseNeedsTWLWH_CEAndKeepsTheFuses) {
  avr_programming b;
  b.mem().flash[100] = 0x00;
  b.mem().eeprom[5] = 0x12;
  b.mem().lock = 0xF9;
  b.mem().fuses = 0xDE;
  b.enter();
  b.erase(4900 * US);
  EXPECT_EQ(protocol_errors(), 1);
  EXPECT_EQ(b.mem().flash[100], 0x00);
  b.erase(5 * MS);
  EXPECT_EQ(b.mem().flash[100], 0xFF);
  EXPECT_EQ(b.mem().eeprom[5], 0xFF);
  EXPECT_EQ(b.mem().lock, 0xFF);
  EXPECT_EQ(b.mem().fuses, 0xDE);
  EXPECT_TRUE(b.ready());
  EXPECT_EQ(sim::event_count(sim::EV_WARNING), 0);
  // Beyond the 15 ms maximum the chip is erased, with a warning.
  b.mem().flash[100] = 0x00;
  b.erase(40 * MS);
  EXPECT_EQ(b.mem().flash[100], 0xFF);
  EXPECT_EQ(protocol_errors(), 1);
  EXPECT_EQ(sim::event_count(sim::EV_WARNING), 1);
  EXPECT_NE(std::string(sim::last_event()).find("tWLWH_CE"), std::string::npos);
}

// A monotonic clock for the machine's clock that the test moves: 50 ns a
// reading, and a stop of the process at the reading past g_stop_at.
uint64_t g_now, g_stop_at, g_stop_ns;
uint64_t tick(void) {
  g_now += 50;
  if (g_stop_ns && g_now >= g_stop_at) {
    g_now += g_stop_ns;
    g_stop_ns = 0;
  }
  return g_now;
}

// On the system clock a fuse or erase pulse that passed its maximum only
// because the host stopped the process at the end of its delay is the
// host's; one whose delay is itself too long stays a warning.
TEST(At90s8515Pulse, APulseTheHostStretchedIsAHostStall) {
  struct {
    const char *what;
    bool erase;
    uint64_t delay_us, stop_us;
    sim::event_kind kind;
    const char *says;
  } cases[] = {
      {"fuse, stopped", false, 1500, 1000, sim::EV_HOST_STALL,
       "fuse write pulse of 2.502 ms, beyond the 1.8 ms maximum of "
       "tWLWH_PFB: the host held the program up for 1000 us of it, not the "
       "program's timing; written all the same"},
      {"fuse, too long a delay", false, 2500, 0, sim::EV_WARNING,
       "fuse write pulse of 2.502 ms, beyond the 1.8 ms maximum of "
       "tWLWH_PFB; written all the same"},
      {"erase, stopped", true, 10000, 8000, sim::EV_HOST_STALL,
       "chip erase pulse of 18.002 ms, beyond the 15 ms maximum of tWLWH_CE: "
       "the host held the program up for 8000 us of it"},
      {"erase, too long a delay", true, 20000, 0, sim::EV_WARNING,
       "chip erase pulse of 20.002 ms, beyond the 15 ms maximum of "
       "tWLWH_CE; erased all the same"},
  };
  g_now = 1000000000;
  sim::clock_set_source(tick);
  for (const auto &c : cases) {
    sim::clock_start(false);
    avr_programming b;
    b.clocked = true;
    b.enter();
    b.command(c.erase ? 0x80 : 0x40);
    if (!c.erase)
      b.data_byte(0, 0xDE);
    b.pin(WR, 0);
    b.wait((c.delay_us - 1) * US);
    g_stop_at = g_now + 500;  // in the wait of the delay's last pass
    g_stop_ns = c.stop_us * US;
    b.wait(US);
    b.pin(WR, 1);
    EXPECT_EQ(protocol_errors(), 0) << c.what << ": " << sim::last_event();
    EXPECT_EQ(sim::event_count(c.kind), 1) << c.what;
    EXPECT_EQ(sim::event_count(sim::EV_WARNING) +
                  sim::event_count(sim::EV_HOST_STALL),
              1)
        << c.what;
    EXPECT_NE(std::string(sim::last_event()).find(c.says), std::string::npos)
        << c.what << ": " << sim::last_event();
    if (c.erase)
      EXPECT_EQ(b.mem().lock, 0xFF) << c.what;
    else
      EXPECT_EQ(b.read_fuse_lock(), 0xDE) << c.what;
  }
  sim::clock_set_source(nullptr);
  sim::clock_start(true);
}

// --- Lock modes ----------------------------------------------------------

struct lock_case {
  const char *name;
  int lock;
  bool programs;  // flash, EEPROM and fuse writes take effect
  bool verifies;  // flash and EEPROM read back
};
void PrintTo(const lock_case &c, std::ostream *os) { *os << c.name; }

class At90s8515Lock : public ::testing::TestWithParam<lock_case> {};

TEST_P(At90s8515Lock, ProtectsAsTheLockModeSays) {
  const lock_case &c = GetParam();
  avr_programming b;
  b.mem().flash[2] = 0x34;
  b.mem().eeprom[1] = 0x56;
  b.enter();
  b.write_lock(c.lock);
  ASSERT_TRUE(b.wait_ready());
  b.write_flash(0, 0, 0x00);
  EXPECT_TRUE(b.wait_ready());
  b.write_eeprom(0, 0x00);
  EXPECT_TRUE(b.wait_ready());
  b.write_fuses(0xDE, 1500 * US);
  EXPECT_EQ(b.mem().flash[0], c.programs ? 0x00 : 0xFF);
  EXPECT_EQ(b.mem().eeprom[0], c.programs ? 0x00 : 0xFF);
  EXPECT_EQ(b.mem().fuses, c.programs ? 0xDE : 0xDF);
  EXPECT_EQ(b.read_flash(1, 0), c.verifies ? 0x34 : 0xFF);
  EXPECT_EQ(b.read_eeprom(1), c.verifies ? 0x56 : 0xFF);
  EXPECT_EQ(b.read_signature(1), 0x93);
  EXPECT_EQ(protocol_errors(), 0) << sim::last_event();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, At90s8515Lock,
    ::testing::Values(lock_case{"Mode1NoLock", 0xFF, true, true},
                      lock_case{"Mode2LockBit1", 0xFD, false, true},
                      lock_case{"Mode3BothLockBits", 0xF9, false, false},
                      lock_case{"LockBit2AloneLocksNothing", 0xFB, true, true}),
    [](const ::testing::TestParamInfo<lock_case> &i) {
      return std::string(i.param.name);
    });

// --- Electrical abuse ----------------------------------------------------

struct abuse_case {
  const char *name;
  int pin;
  bool use_vhh;  // Vhh (12 V), else Vop (6.9 V)
  bool damage;
  bool protocol;
};
void PrintTo(const abuse_case &c, std::ostream *os) { *os << c.name; }

class At90s8515Abuse : public ::testing::TestWithParam<abuse_case> {};

TEST_P(At90s8515Abuse, SupplyOnAPinIsJudgedByPinAndLevel) {
  const abuse_case &c = GetParam();
  avr_programming b;
  b.enter();
  sim::clear_events();
  b.pin(c.pin, 1);
  if (c.use_vhh)
    b.vhh(c.pin, 1);
  else
    b.vop(c.pin, 1);
  EXPECT_EQ(damage() > 0, c.damage) << sim::last_event();
  EXPECT_EQ(protocol_errors() > 0, c.protocol) << sim::last_event();
}

INSTANTIATE_TEST_SUITE_P(
    Pins, At90s8515Abuse,
    ::testing::Values(abuse_case{"Vhh12VOnReset", RESET, true, false, false},
                      abuse_case{"Vhh12VOnOe", OE, true, true, true},
                      abuse_case{"Vhh12VOnData0", 1, true, true, true},
                      abuse_case{"Vhh12VOnVcc", 40, true, true, false},
                      abuse_case{"Vop6V9OnData0", 1, false, false, true}),
    [](const ::testing::TestParamInfo<abuse_case> &i) {
      return std::string(i.param.name);
    });

TEST(At90s8515Abuse, TwelveVoltsOnAnUnpoweredChipsPinIsDamageToo) {
  avr_programming b;
  b.wr(b.VHH_LEVEL, 210);
  b.pin(12, 1);
  b.vhh(12, 1);
  EXPECT_EQ(damage(), 1);
  b.vhh(12, 0);
  b.vhh(12, 1);
  EXPECT_EQ(damage(), 2);  // once each time it happens
}

// --- The faulty chip -----------------------------------------------------

TEST(At90s8515Stuck, NeverGetsReadyAndWritesNothing) {
  avr_programming b(true);
  b.enter();
  b.write_flash(0, 0, 0x00);
  EXPECT_FALSE(b.wait_ready());
  b.power_off();
  EXPECT_EQ(b.mem().flash[0], 0xFF);
  EXPECT_EQ(protocol_errors(), 0) << sim::last_event();
  b.enter();  // ready again after a power cycle
  EXPECT_TRUE(b.ready());
  EXPECT_EQ(b.read_signature(0), 0x1E);
}

// The faults put in (ALL03_FAULT): RDY/BSY that never returns once a write
// has begun, a byte of the 8 KB flash image that takes no write (and no
// EEPROM byte); a second call replaces the first, and the faulty twin stays
// faulty whatever is put in.
TEST(At90s8515Stuck, FaultsPutInAsTheyAreSet) {
  const struct {
    const char *what;
    bool stuck;        // the faulty twin
    bool busy_before;  // a busy fault put in first
    bool never_ready;
    long bad_cell;
    bool eeprom;  // else the flash
    int at;       // the flash word (its high byte) or the EEPROM address
    bool ready, written;
  } cases[] = {
      {"busy", false, false, true, -1, false, 7, false, false},
      {"bad cell", false, false, false, 2 * 7 + 1, false, 7, true, false},
      {"bad cell in the EEPROM's range", false, false, false, 7, true, 7, true,
       true},
      {"busy, then none", false, true, false, -1, false, 7, true, true},
      {"the faulty twin", true, false, false, -1, false, 7, false, false},
  };
  for (const auto &c : cases) {
    avr_programming b(c.stuck);
    if (c.busy_before)
      b.chip.set_faults(true, -1);
    b.chip.set_faults(c.never_ready, c.bad_cell);
    b.enter();
    if (c.eeprom)
      b.write_eeprom(c.at, 0x00);
    else
      b.write_flash(c.at, 1, 0x00);
    EXPECT_EQ(b.wait_ready(), c.ready) << c.what;
    int held = c.eeprom ? b.mem().eeprom[c.at] : b.mem().flash[2 * c.at + 1];
    EXPECT_EQ(held, c.written ? 0x00 : 0xFF) << c.what;
    if (c.ready) {
      int read = c.eeprom ? b.read_eeprom(c.at) : b.read_flash(c.at, 1);
      EXPECT_EQ(read, c.written ? 0x00 : 0xFF) << c.what;
    }
    b.power_off();
    EXPECT_EQ(protocol_errors(), 0) << c.what << ": " << sim::last_event();
  }
}

// --- Chip file -----------------------------------------------------------

TEST(At90s8515File, MissingFileIsCreatedBlankAndKeepsChanges) {
  std::string path = session::temp_dir() + "/chip";
  char error[200];
  sim::at90s8515 chip;
  ASSERT_TRUE(chip.keep_in(path.c_str(), error, sizeof error)) << error;
  sim::at90s8515::memories blank;
  ASSERT_TRUE(
      sim::chip_file::read(path.c_str(), "at90s8515", &blank, sizeof blank));
  EXPECT_EQ(memcmp(&blank, &chip.mem(), sizeof blank), 0);
  EXPECT_EQ(chip.mem().fuses, 0xDF);
  EXPECT_EQ(chip.mem().flash[0], 0xFF);

  chip.mem().flash[3] = 0x42;
  chip.stored(&chip.mem().flash[3], 1);
  chip.mem().lock = 0xFD;
  chip.stored(&chip.mem().lock, 1);
  ASSERT_TRUE(chip.close_state(error, sizeof error)) << error;
  EXPECT_EQ(chip.mem().flash[3], 0x42);  // kept as the chip's own
  sim::at90s8515 again(true);            // the faulty twin keeps the same file
  ASSERT_TRUE(again.keep_in(path.c_str(), error, sizeof error)) << error;
  EXPECT_EQ(again.mem().flash[3], 0x42);
  EXPECT_EQ(again.mem().lock, 0xFD);
}

}  // namespace
