// The virtual AT90S8515's parallel programming mode. Times and levels are
// those of the datasheet's parallel programming characteristics (VCC = 5 V
// +-10 %) and absolute maximum ratings; each constant names its parameter.
#include "sim/at90s8515.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "sim/chip_model.h"
#include "sim/events.h"

namespace sim {
namespace {

const char kChipName[] = "at90s8515";

// Pins of the DIP-40 package and their use in programming mode.
enum {
  P_DATA0 = 1,   // PB0..PB7: DATA bits 0..7
  P_RESET = 9,   // 12 V: programming enable
  P_RDY = 11,    // PD1: RDY/BSY, 0 = busy
  P_OE = 12,     // PD2: output enable, active low
  P_WR = 13,     // PD3: write pulse, active low
  P_BS = 14,     // PD4: byte select
  P_XA0 = 15,    // PD5
  P_XA1 = 16,    // PD6
  P_XTAL1 = 19,  // load strobe
  P_GND = 20,
  P_VCC = 40
};

const char *const kPinNames[SOCKET_PINS + 1] = {
    "",      "PB0",   "PB1",  "PB2", "PB3", "PB4", "PB5", "PB6", "PB7",
    "RESET", "PD0",   "PD1",  "PD2", "PD3", "PD4", "PD5", "PD6", "PD7",
    "XTAL2", "XTAL1", "GND",  "PC0", "PC1", "PC2", "PC3", "PC4", "PC5",
    "PC6",   "PC7",   "OC1B", "ALE", "ICP", "PA7", "PA6", "PA5", "PA4",
    "PA3",   "PA2",   "PA1",  "PA0", "VCC"};

// The inputs that programming mode watches.
const int kInputs[] = {1, 2,    3,    4,    5,     6,     7,
                       8, P_OE, P_WR, P_BS, P_XA0, P_XA1, P_XTAL1};
// Data and control that must be stable around an XTAL1 pulse.
const int kLoadInputs[] = {1, 2, 3, 4, 5, 6, 7, 8, P_BS, P_XA0, P_XA1};

// Command bytes.
enum {
  C_CHIP_ERASE = 0x80,
  C_WRITE_FUSE = 0x40,
  C_WRITE_LOCK = 0x20,
  C_WRITE_FLASH = 0x10,
  C_WRITE_EEPROM = 0x11,
  C_READ_SIGNATURE = 0x08,
  C_READ_FUSE_LOCK = 0x04,
  C_READ_FLASH = 0x02,
  C_READ_EEPROM = 0x03
};

const uint8_t kSignature[3] = {0x1E, 0x93, 0x01};

// Parallel programming characteristics, in ns. Where each limit comes
// from: [datasheet] the AT90S4414/8515 datasheet; [sibling] the identical
// tables of the AT90S1200, AT90S4433 and ATmega103 (the 8515's own page was
// not at hand); [assumed] neither seen.
const uint64_t T_DVXH =
    67;  // data and control setup before XTAL1 high [sibling]
const uint64_t T_XHXL = 67;  // XTAL1 pulse width high [sibling]
const uint64_t T_XLDX = 67;  // data and control hold after XTAL1 low [sibling]
const uint64_t T_XLWL = 67;  // XTAL1 low to WR low [sibling]
const uint64_t T_BVWL = 67;  // BS valid to WR low [sibling]
const uint64_t T_RHBX = 67;  // BS hold after RDY/BSY high [sibling]
const uint64_t T_WLWH = 67;  // WR pulse width low, byte writes [sibling]
const uint64_t T_XLOL = 67;  // XTAL1 low to OE low [sibling]
const uint64_t T_OLDV = 20;  // OE low to DATA valid, max [sibling]
// WR low to RDY/BSY high: 0.5, 0.7, 0.9 ms [sibling].
const uint64_t T_WLRH = 700000;
// Chip erase pulse: min 5, typ 10, max 15 ms [sibling].
const uint64_t T_WLWH_CE = 5000000;
const uint64_t T_WLWH_CE_MAX = 15000000;
// Fuse pulse: min 1.0, typ 1.5, max 1.8 ms [sibling].
const uint64_t T_WLWH_PFB = 1000000;
const uint64_t T_WLWH_PFB_MAX = 1800000;
// Entering programming mode: RESET and BS low at least 100 ns before 12 V
// on RESET, and no activity on BS for 100 ns after it [datasheet].
const uint64_t T_RESET_LOW = 100;
const uint64_t T_BS_QUIET = 100;
// Reset delay time-out tTOUT at 5 V: FSTRT programmed 1K, unprogrammed 16K
// watchdog cycles [assumed]. A RESET that passes through a logic 1 on its
// way to 12 V still holds the part in reset until this has run out.
const uint64_t T_TOUT_FSTRT = 1000000;
const uint64_t T_TOUT = 16000000;

// Levels, in V.
const float V_IH = 2.0f;  // what the card reads as 1
// Programming enable voltage on RESET [datasheet].
const float VPP_MIN = 11.5f, VPP_MAX = 12.5f;
const float VCC_MIN = 4.5f, VCC_MAX = 5.5f;  // VCC = 5 V +-10 % [sibling]
// Absolute maximum ratings: RESET 13.0 V; operating voltage 6.6 V; any
// other pin VCC + 0.5 V [assumed].
const float RESET_ABS_MAX = 13.0f;
const float VCC_ABS_MAX = 6.6f;
const float PIN_ABS_MAX = VCC_ABS_MAX + 0.5f;

bool supplied(const pin_drive &d) {
  return d.vcc || d.vop || d.vhh || d.vhh_c || d.vop24;
}

}  // namespace

void at90s8515::protocol(const char *rule, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  say(EV_PROTOCOL, rule, fmt, ap);
  va_end(ap);
}

void at90s8515::report(event_kind kind, const char *rule, const char *fmt,
                       ...) {
  va_list ap;
  va_start(ap, fmt);
  say(kind, rule, fmt, ap);
  va_end(ap);
}

void at90s8515::damage(const char *rule, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  say(EV_DAMAGE, rule, fmt, ap);
  va_end(ap);
}

// The chips of this model. The faulty one keeps the chip file of its
// healthy twin.
struct avr_chip {
  chip_name id;
  bool never_ready;
};

const avr_chip kChips[] = {
    {{"at90s8515", "avrprog"}, false},
    // RDY/BSY never returns high once a write has begun: for trying the
    // program's ready time-outs.
    {{"at90s8515-stuck", nullptr}, true},
};

at90s8515::at90s8515(bool never_ready)
    : virtual_chip("AT90S8515", never_ready) {
  memset(mem().flash, 0xFF, sizeof mem().flash);
  memset(mem().eeprom, 0xFF, sizeof mem().eeprom);
  mem().fuses = FACTORY_FUSES;
  mem().lock = FACTORY_LOCK;
  memset(level_, 0, sizeof level_);
  memset(changed_at_, 0, sizeof changed_at_);
  memset(foreign_, 0, sizeof foreign_);
  memset(over_, 0, sizeof over_);
  memset(checked_, 0, sizeof checked_);
  checked_valid_ = false;
  osc_reported_ = false;
  mode_ = OFF;
  reset_ = RESET_LOW;
  powered_at_ = reset_low_at_ = reset_rose_at_ = vpp_at_ = 0;
  entry_ok_ = false;
  command_ = addr_low_ = addr_high_ = data_low_ = data_high_ = 0;
  memset(have_, 0, sizeof have_);
  last_load_ = NO_LOAD;
  xtal1_rose_at_ = xtal1_fell_at_ = oe_fell_at_ = 0;
  pulse_ = NO_PULSE;
  wr_fell_at_ = 0;
  wr_fell_mark_ = pulse_mark();
  pending_ = NO_WRITE;
  pending_index_ = 0;
  pending_value_ = 0xFF;
  busy_until_ = 0;
}

// The chip file holds the memories as they lie in memories.
at90s8515::memory_layout at90s8515::layout() {
  return {kChipName, &own_, sizeof own_};
}

// Completes a self-timed write whose time is up; ends the reset time-out.
void at90s8515::settle(uint64_t now) {
  if (pending_ != NO_WRITE && !never_ready() && now >= busy_until_) {
    // Programming only clears bits.
    if (pending_ == W_FLASH && takes_write(pending_index_)) {
      mem().flash[pending_index_] &= pending_value_;
      stored(&mem().flash[pending_index_], 1);
    }
    if (pending_ == W_EEPROM) {
      mem().eeprom[pending_index_] &= pending_value_;
      stored(&mem().eeprom[pending_index_], 1);
    }
    if (pending_ == W_LOCK) {
      mem().lock &= (uint8_t)(pending_value_ | ~(LOCK_1 | LOCK_2));
      stored(&mem().lock, 1);
    }
    pending_ = NO_WRITE;
  }
  if (mode_ == STARTING) {
    uint64_t tout = (mem().fuses & FUSE_FSTRT) ? T_TOUT : T_TOUT_FSTRT;
    if (now >= reset_rose_at_ + tout)
      mode_ = RUNNING;
  }
}

// Supplies on pins that are not the chip's own, and levels above the
// absolute maximum ratings; each reported once while it lasts.
void at90s8515::check_electrics(const pin_drive *pins) {
  if (checked_valid_ && memcmp(checked_, pins, sizeof checked_) == 0)
    return;
  memcpy(checked_, pins, sizeof checked_);
  checked_valid_ = true;
  for (int p = 1; p <= SOCKET_PINS; ++p) {
    const pin_drive &d = pins[p];
    bool foreign;
    float limit;
    if (p == P_RESET) {
      foreign = false;
      limit = RESET_ABS_MAX;
    } else if (p == P_VCC) {
      foreign = false;
      limit = VCC_ABS_MAX;
    } else if (p == P_GND) {
      foreign = supplied(d);
      limit = PIN_ABS_MAX;
    } else {
      foreign = supplied(d) || d.ground;
      limit = PIN_ABS_MAX;
    }
    if (foreign && !foreign_[p])
      protocol("supply pins",
               "%s on pin %d (%s), which is not a supply pin of the chip",
               d.ground ? "ground" : "a supply", p, kPinNames[p]);
    foreign_[p] = foreign;
    bool over = d.volts > limit;
    if (over && !over_[p])
      damage("absolute maximum ratings",
             "%.1f V on pin %d (%s), above its %.1f V maximum", (double)d.volts,
             p, kPinNames[p], (double)limit);
    over_[p] = over;
  }
}

void at90s8515::update(const pin_drive *pins, uint64_t now) {
  op_ = nullptr;
  settle(now);
  check_electrics(pins);

  bool changed[SOCKET_PINS + 1] = {};
  for (int p : kInputs) {
    bool high = pins[p].high;
    if (high != level_[p]) {
      level_[p] = high;
      changed[p] = true;
      changed_at_[p] = now;
    }
  }

  const pin_drive &vcc = pins[P_VCC];
  bool powered = pins[P_GND].ground && supplied(vcc) && vcc.volts >= VCC_MIN &&
                 vcc.volts <= VCC_MAX;
  float v = pins[P_RESET].volts;
  reset_level r = v < V_IH       ? RESET_LOW
                  : v < VPP_MIN  ? RESET_LOGIC
                  : v <= VPP_MAX ? RESET_VPP
                                 : RESET_OVER;

  if (!powered) {
    power(false, now);
    if (r != reset_)
      reset_pin(r, now);
    return;
  }
  if (mode_ == OFF)
    power(true, now);
  chip_mode before = mode_;
  if (mode_ == STARTING && changed[P_BS])
    entry_ok_ = false;
  if (r != reset_)
    reset_pin(r, now);
  if (mode_ != PROGRAMMING || before != PROGRAMMING)
    return;

  if (pins[P_XTAL1].osc && !osc_reported_)
    protocol("XTAL1 strobe",
             "the card's oscillator on XTAL1 in programming mode");
  osc_reported_ = pins[P_XTAL1].osc;

  if (changed[P_BS]) {
    if (now < vpp_at_ + T_BS_QUIET) {
      protocol("programming mode entry",
               "BS changed within 100 ns of 12 V on RESET");
      leave_programming(RUNNING);
      return;
    }
    if (pending_ != NO_WRITE || now < busy_until_ + T_RHBX)
      protocol("tRHBX", "BS changed while RDY/BSY is low");
  }
  for (int p : kLoadInputs)
    if (changed[p])
      input_changed(p, now);
  if (changed[P_XTAL1])
    level_[P_XTAL1] ? xtal1_rise(now) : xtal1_fall(now);
  if (changed[P_WR])
    level_[P_WR] ? wr_rise(now) : wr_fall(now);
  if (changed[P_OE] && !level_[P_OE])
    oe_fall(now);
}

void at90s8515::power(bool on, uint64_t now) {
  if (on) {
    powered_at_ = now;
    // The part starts from a RESET held low; with RESET already up it runs
    // its program and takes no programming sequence.
    mode_ = reset_ == RESET_LOW ? IN_RESET : RUNNING;
    return;
  }
  if (mode_ == PROGRAMMING)
    leave_programming(OFF);
  mode_ = OFF;
}

void at90s8515::reset_pin(reset_level r, uint64_t now) {
  reset_ = r;
  if (r == RESET_LOW)
    reset_low_at_ = now;
  switch (mode_) {
    case OFF:
      if (r >= RESET_VPP)
        protocol("programming mode entry",
                 "12 V on RESET while the chip has no Vcc");
      break;
    case IN_RESET: {
      uint64_t low_since = powered_at_;
      if (reset_low_at_ > low_since)
        low_since = reset_low_at_;
      if (changed_at_[P_BS] > low_since)
        low_since = changed_at_[P_BS];
      entry_ok_ = !level_[P_BS] && now >= low_since + T_RESET_LOW;
      if (r == RESET_LOGIC) {
        mode_ = STARTING;
        reset_rose_at_ = now;
        break;
      }
      [[fallthrough]];  // 12 V at once
    }
    case STARTING:
      if (r == RESET_LOW) {
        mode_ = IN_RESET;
      } else if (r == RESET_VPP && entry_ok_) {
        enter_programming(now);
      } else if (r != RESET_LOGIC) {
        if (r == RESET_OVER)
          protocol("VPP", "RESET above the 12.5 V programming voltage");
        else
          protocol("programming mode entry",
                   "12 V on RESET without RESET and BS low for 100 ns first");
        mode_ = RUNNING;
      }
      break;
    case PROGRAMMING:
      if (r == RESET_OVER)
        protocol("VPP", "RESET above the 12.5 V programming voltage");
      leave_programming(r == RESET_LOW ? IN_RESET : RUNNING);
      break;
    case RUNNING:
      if (r == RESET_LOW)
        mode_ = IN_RESET;
      else if (r >= RESET_VPP)
        protocol("programming mode entry",
                 "12 V on RESET while the chip runs: RESET must be low first");
      break;
  }
}

void at90s8515::enter_programming(uint64_t now) {
  mode_ = PROGRAMMING;
  vpp_at_ = now;
  memset(have_, 0, sizeof have_);
  last_load_ = NO_LOAD;
  xtal1_rose_at_ = xtal1_fell_at_ = changed_at_[P_XTAL1];
  oe_fell_at_ = changed_at_[P_OE];
  pulse_ = NO_PULSE;
  pending_ = NO_WRITE;
  busy_until_ = 0;
}

// A write that has not finished when programming mode ends is lost; a part
// that never gets ready is not the program's fault.
void at90s8515::leave_programming(chip_mode next) {
  if (pending_ != NO_WRITE && !never_ready())
    protocol("RDY/BSY",
             "programming mode ended during a write; the byte is lost");
  if (pulse_ == P_FUSE || pulse_ == P_ERASE)
    protocol("tWLWH", "programming mode ended with WR low");
  pending_ = NO_WRITE;
  pulse_ = NO_PULSE;
  mode_ = next;
}

bool at90s8515::settled(int pin, uint64_t now) const {
  return now >= changed_at_[pin] + T_DVXH;
}

int at90s8515::data_bus() const {
  int b = 0;
  for (int k = 0; k < 8; ++k)
    if (level_[P_DATA0 + k])
      b |= 1 << k;
  return b;
}

void at90s8515::invalidate(load_target t) {
  have_[t] = false;
  last_load_ = NO_LOAD;
}

// Data and control must hold until tXLDX after the XTAL1 pulse of a load.
void at90s8515::input_changed(int pin, uint64_t now) {
  if (last_load_ == NO_LOAD)
    return;
  if (level_[P_XTAL1] || now < xtal1_fell_at_ + T_XLDX) {
    protocol("tXLDX", "pin %d (%s) changed during a load (tXLDX)", pin,
             kPinNames[pin]);
    invalidate(last_load_);
  }
}

void at90s8515::xtal1_rise(uint64_t now) {
  xtal1_rose_at_ = now;
  last_load_ = NO_LOAD;
  bool xa1 = level_[P_XA1], xa0 = level_[P_XA0], bs = level_[P_BS];
  if (xa1 && xa0)
    return;  // no action
  op_ = "load";
  operation_done(op_);
  if (pending_ != NO_WRITE) {
    protocol("RDY/BSY", "load while RDY/BSY is low");
    return;
  }
  if (!level_[P_OE] || !level_[P_WR]) {
    protocol("OE and WR high", "load with %s low", level_[P_OE] ? "WR" : "OE");
    return;
  }
  for (int p : kLoadInputs) {
    if (!settled(p, now)) {
      protocol("tDVXH",
               "pin %d (%s) changed less than 67 ns before XTAL1 rose "
               "(tDVXH)",
               p, kPinNames[p]);
      return;
    }
  }
  int byte = data_bus();
  load_target t;
  if (xa1) {
    if (bs) {
      protocol("BS", "command load with BS 1");
      return;
    }
    command_ = byte;
    t = L_COMMAND;
  } else if (!xa0) {
    (bs ? addr_high_ : addr_low_) = byte;
    t = bs ? L_ADDR_HIGH : L_ADDR_LOW;
  } else {
    (bs ? data_high_ : data_low_) = byte;
    t = bs ? L_DATA_HIGH : L_DATA_LOW;
  }
  have_[t] = true;
  last_load_ = t;
}

void at90s8515::xtal1_fall(uint64_t now) {
  xtal1_fell_at_ = now;
  if (last_load_ != NO_LOAD && now < xtal1_rose_at_ + T_XHXL) {
    protocol("tXHXL", "XTAL1 pulse shorter than 67 ns (tXHXL)");
    invalidate(last_load_);
  }
}

// The commands that a WR pulse carries out, and what reports call them.
struct at90s8515::write_command {
  int command;
  const char *name;
  void (at90s8515::*start)(void);
};

const at90s8515::write_command at90s8515::kWrites[] = {
    {C_WRITE_FLASH, "flash byte write", &at90s8515::start_flash_write},
    {C_WRITE_EEPROM, "EEPROM byte write", &at90s8515::start_eeprom_write},
    {C_WRITE_LOCK, "lock bit write", &at90s8515::start_lock_write},
    {C_WRITE_FUSE, "fuse write", &at90s8515::start_fuse_write},
    {C_CHIP_ERASE, "chip erase", &at90s8515::start_erase},
};

const char *at90s8515::write_name(int command) {
  for (const write_command &w : kWrites)
    if (w.command == command)
      return w.name;
  return "WR pulse";
}

// The checks every WR pulse passes, then the loaded command's own.
void at90s8515::wr_fall(uint64_t now) {
  wr_fell_at_ = now;
  wr_fell_mark_ = pulse_mark_now();
  pulse_ = NO_PULSE;
  op_ = write_name(command_);
  operation_done(op_);
  if (pending_ != NO_WRITE) {
    protocol("RDY/BSY", "WR pulse while RDY/BSY is low");
    return;
  }
  if (!level_[P_OE]) {
    protocol("OE and WR", "WR low with OE low");
    return;
  }
  if (level_[P_XTAL1] || now < xtal1_fell_at_ + T_XLWL) {
    protocol("tXLWL", "WR fell less than 67 ns after XTAL1 (tXLWL)");
    return;
  }
  if (!settled(P_BS, now) || now < changed_at_[P_BS] + T_BVWL) {
    protocol("tBVWL", "BS changed less than 67 ns before WR fell (tBVWL)");
    return;
  }
  if (!have_[L_COMMAND]) {
    protocol("command load", "WR pulse with no command loaded");
    return;
  }
  for (const write_command &w : kWrites) {
    if (w.command == command_) {
      (this->*w.start)();
      if (pending_ != NO_WRITE)
        busy_until_ = now + T_WLRH;
      return;
    }
  }
  protocol("command load",
           "WR pulse with command %02x loaded, which writes nothing", command_);
}

bool at90s8515::have_address() const {
  return have_[L_ADDR_LOW] && have_[L_ADDR_HIGH];
}

int at90s8515::address() const { return addr_high_ * 256 + addr_low_; }

// The byte writes: what they need loaded, how far their memory goes, and
// what reports call them.
struct at90s8515::byte_write {
  pending_kind kind;
  int size;  // in the unit of the address: flash words, EEPROM bytes
  const char *loads_rule, *loads_missing;
  const char *size_rule, *beyond;  // the address, in %04x
};

const at90s8515::byte_write at90s8515::kFlashWrite = {
    W_FLASH,
    FLASH_WORDS,
    "flash programming",
    "flash write without its address and data loaded",
    "flash size",
    "flash write to word %04x, beyond the flash"};

const at90s8515::byte_write at90s8515::kEepromWrite = {
    W_EEPROM,
    EEPROM_BYTES,
    "EEPROM programming",
    "EEPROM write without its address and data loaded",
    "EEPROM size",
    "EEPROM write to %04x, beyond the EEPROM"};

// The value to the byte at index of the memory, with the address and the
// data byte loaded.
void at90s8515::start_byte_write(const byte_write &w, load_target data,
                                 int index, int value) {
  if (!have_address() || !have_[data]) {
    protocol(w.loads_rule, "%s", w.loads_missing);
    return;
  }
  if (address() >= w.size) {
    report(EV_PROTOCOL, w.size_rule, w.beyond, address());
    return;
  }
  pulse_ = P_BYTE;
  if (locked())
    return;  // lock bit 1: further programming disabled
  pending_ = w.kind;
  pending_index_ = index;
  pending_value_ = (uint8_t)value;
}

void at90s8515::start_flash_write(void) {
  bool bs = level_[P_BS];
  start_byte_write(kFlashWrite, bs ? L_DATA_HIGH : L_DATA_LOW,
                   2 * address() + (bs ? 1 : 0), bs ? data_high_ : data_low_);
}

void at90s8515::start_eeprom_write(void) {
  if (level_[P_BS]) {
    protocol("BS", "EEPROM write with BS 1");
    return;
  }
  start_byte_write(kEepromWrite, L_DATA_LOW, address(), data_low_);
}

void at90s8515::start_lock_write(void) {
  if (!have_[L_DATA_LOW]) {
    protocol("lock bit programming", "lock bit write without its data loaded");
    return;
  }
  pulse_ = P_BYTE;
  pending_ = W_LOCK;
  pending_value_ = (uint8_t)data_low_;
}

// Fuse and erase writes are timed by the WR pulse itself (wr_rise).
void at90s8515::start_fuse_write(void) {
  if (!have_[L_DATA_LOW]) {
    protocol("fuse programming", "fuse write without its data loaded");
    return;
  }
  pulse_ = P_FUSE;
}

void at90s8515::start_erase(void) { pulse_ = P_ERASE; }

// The reports of a fuse or erase pulse beyond its maximum, done all the
// same, by what made it too long (sim/pulse_cause.h).
struct at90s8515::long_pulse_text {
  const char *rule;
  uint64_t max_ns;
  const char *by_program;  // the width
  const char *by_host;     // the width, the host's stops in us
  const char *between;     // the width, what the accesses and passes make
};

const at90s8515::long_pulse_text at90s8515::kLongFuse = {
    "tWLWH_PFB", T_WLWH_PFB_MAX,
    "fuse write pulse of %.3f ms, beyond the 1.8 ms maximum of tWLWH_PFB; "
    "written all the same",
    "fuse write pulse of %.3f ms, beyond the 1.8 ms maximum of tWLWH_PFB: "
    "the host held the program up for %.0f us of it, not the program's "
    "timing; written all the same",
    "fuse write pulse of %.3f ms, beyond the 1.8 ms maximum of tWLWH_PFB; "
    "its accesses and delay passes make %.3f ms, the rest went by between "
    "them (the program's code, or a stop of the process there); written all "
    "the same"};

const at90s8515::long_pulse_text at90s8515::kLongErase = {
    "tWLWH_CE", T_WLWH_CE_MAX,
    "chip erase pulse of %.3f ms, beyond the 15 ms maximum of tWLWH_CE; "
    "erased all the same",
    "chip erase pulse of %.3f ms, beyond the 15 ms maximum of tWLWH_CE: the "
    "host held the program up for %.0f us of it, not the program's timing; "
    "erased all the same",
    "chip erase pulse of %.3f ms, beyond the 15 ms maximum of tWLWH_CE; its "
    "accesses and delay passes make %.3f ms, the rest went by between them "
    "(the program's code, or a stop of the process there); erased all the "
    "same"};

void at90s8515::long_pulse(const long_pulse_text &t, uint64_t width) {
  pulse_account a = account_for_pulse(width, t.max_ns, wr_fell_mark_);
  double ms = (double)width / 1e6;
  switch (a.cause) {
    case BY_HOST:
      report(EV_HOST_STALL, t.rule, t.by_host, ms, (double)a.host_ns / 1e3);
      break;
    case BETWEEN_ACCESSES:
      report(EV_WARNING, t.rule, t.between, ms, (double)a.counted_ns / 1e6);
      break;
    case BY_PROGRAM:
      report(EV_WARNING, t.rule, t.by_program, ms);
      break;
  }
}

void at90s8515::wr_rise(uint64_t now) {
  uint64_t width = now - wr_fell_at_;
  op_ = write_name(command_);
  switch (pulse_) {
    case P_BYTE:
      if (width < T_WLWH && pending_ != NO_WRITE) {
        protocol("tWLWH", "WR pulse shorter than 67 ns (tWLWH)");
        pending_ = NO_WRITE;
      }
      break;
    case P_FUSE:
      if (width < T_WLWH_PFB) {
        protocol("tWLWH_PFB",
                 "fuse write pulse of %.3f ms, shorter than tWLWH_PFB "
                 "(1.0 ms)",
                 (double)width / 1e6);
      } else if (!locked()) {  // lock bit 1 also disables fuse programming
        if (width > T_WLWH_PFB_MAX)
          long_pulse(kLongFuse, width);
        mem().fuses = (uint8_t)(~(FUSE_SPIEN | FUSE_FSTRT) |
                                (data_low_ & (FUSE_SPIEN | FUSE_FSTRT)));
        stored(&mem().fuses, 1);
      }
      break;
    case P_ERASE:
      if (width < T_WLWH_CE) {
        protocol("tWLWH_CE",
                 "chip erase pulse of %.3f ms, shorter than tWLWH_CE (5 ms)",
                 (double)width / 1e6);
      } else {  // the lock bits go last, once the arrays are erased
        if (width > T_WLWH_CE_MAX)
          long_pulse(kLongErase, width);
        memset(mem().flash, 0xFF, sizeof mem().flash);
        memset(mem().eeprom, 0xFF, sizeof mem().eeprom);
        mem().lock = FACTORY_LOCK;
        stored(&mem(), sizeof mem());
      }
      break;
    case NO_PULSE:
      break;
  }
  pulse_ = NO_PULSE;
}

void at90s8515::oe_fall(uint64_t now) {
  oe_fell_at_ = now;
  op_ = "read";
  operation_done(op_);
  if (pending_ != NO_WRITE) {
    protocol("RDY/BSY", "OE low while RDY/BSY is low");
    return;
  }
  if (level_[P_XTAL1] || now < xtal1_fell_at_ + T_XLOL) {
    protocol("tXLOL", "OE fell less than 67 ns after XTAL1 (tXLOL)");
    return;
  }
  if (!level_[P_WR]) {
    protocol("OE and WR", "OE low with WR low");
    return;
  }
  const char *why = nullptr;
  if (output_byte(&why) < 0 && why)
    protocol("read sequence", "OE low: %s", why);
}

// The byte that the loaded command, address and BS select, or -1 when the
// chip leaves DATA undriven (why says what is wrong, or stays null when a
// lock prevents the read).
int at90s8515::output_byte(const char **why) const {
  bool bs = level_[P_BS];
  bool have_addr = have_address();
  int addr = address();
  if (!have_[L_COMMAND]) {
    *why = "no command loaded";
    return -1;
  }
  switch (command_) {
    case C_READ_FLASH:
      if (!have_addr)
        break;
      if (addr >= FLASH_WORDS) {
        *why = "flash address beyond the flash";
        return -1;
      }
      if (verify_locked())
        return -1;  // lock mode 3: no verification
      return mem().flash[2 * addr + (bs ? 1 : 0)];
    case C_READ_EEPROM:
      if (!have_addr)
        break;
      if (bs || addr >= EEPROM_BYTES) {
        *why = bs ? "EEPROM read with BS 1" : "EEPROM address beyond it";
        return -1;
      }
      if (verify_locked())
        return -1;
      return mem().eeprom[addr];
    case C_READ_FUSE_LOCK: {
      if (!bs) {
        *why = "fuse and lock bits read with BS 0";
        return -1;
      }
      int b = 0xFF;
      if (!(mem().lock & LOCK_1))
        b &= ~0x80;
      if (!(mem().lock & LOCK_2))
        b &= ~0x40;
      if (!(mem().fuses & FUSE_SPIEN))
        b &= ~0x20;
      if (!(mem().fuses & FUSE_FSTRT))
        b &= ~0x01;
      return b;
    }
    case C_READ_SIGNATURE:
      if (!have_[L_ADDR_LOW])
        break;
      if (bs || addr_low_ > 2) {
        *why = bs ? "signature read with BS 1" : "signature address above 2";
        return -1;
      }
      return kSignature[addr_low_];
    default:
      *why = "no read command loaded";
      return -1;
  }
  *why = "read without its address loaded";
  return -1;
}

uint64_t at90s8515::pulls_low(uint64_t now) {
  settle(now);
  if (mode_ != PROGRAMMING)
    return 0;
  uint64_t low = 0;
  if (pending_ != NO_WRITE)
    low |= 1ull << (P_RDY - 1);
  if (!level_[P_OE] && pending_ == NO_WRITE && now >= oe_fell_at_ + T_OLDV) {
    const char *why = nullptr;
    int b = output_byte(&why);
    for (int k = 0; b >= 0 && k < 8; ++k)
      if (!(b & (1 << k)))
        low |= 1ull << (P_DATA0 - 1 + k);
  }
  return low;
}

const char *at90s8515::pin_name(int pin) const { return kPinNames[pin]; }

// In the order of chip_mode.
const char *const *at90s8515::mode_names(int *count) const {
  static const char *const names[] = {"off", "in reset", "starting", "running",
                                      "programming"};
  *count = (int)(sizeof names / sizeof names[0]);
  return names;
}

chip_state at90s8515::state() const {
  chip_state s;
  s.mode = mode_;
  s.busy = pending_ != NO_WRITE;
  s.address = (unsigned)address();
  s.data = (unsigned)(data_high_ << 8 | data_low_);
  s.command = (unsigned)command_;
  return s;
}

namespace {

const chip_name *chip_at(int i) {
  int n = (int)(sizeof kChips / sizeof kChips[0]);
  return i >= 0 && i < n ? &kChips[i].id : nullptr;
}

unsigned flash_bytes_at(int) { return at90s8515::FLASH_BYTES; }

socket_device *make(const char *name, const char *state_file, char *error,
                    size_t size) {
  static at90s8515 chip;
  for (const avr_chip &c : kChips) {
    if (strcmp(c.id.name, name) != 0)
      continue;
    chip = at90s8515(c.never_ready);
    if (state_file && !chip.keep_in(state_file, error, size))
      return nullptr;
    return &chip;
  }
  return nullptr;
}

}  // namespace

const chip_model at90s8515_model = {chip_at, flash_bytes_at, make};

}  // namespace sim
