// The AT89C5x flash programming interface, from the parts' datasheets
// (Programming the Flash, Flash Programming Modes, Flash Programming and
// Verification Characteristics) rather than from any programmer's sequence.
//
// Programming mode: VCC 5 V +-10 % on pin 40, ground on pin 20, RST high,
// PSEN low, the clock on XTAL1/XTAL2. P2.6, P2.7, P3.6 and P3.7 select:
//   write code data  L H H H     read code data  L L H H
//   write lock bit 1 H H H H     write lock bit 2 H H L L
//   write lock bit 3 H L H L     chip erase       H L L L
//   read signature   L L L L
// A write is one low pulse on ALE/PROG with EA/VPP at the program enable
// level: 12 V on the 12 V parts, logic high on the -5 parts. Code bytes and
// lock bits then take a self-timed cycle with RDY/BSY (P3.4) low. In the
// read modes, with ALE/PROG high and EA high, P0 carries the byte; the
// part's outputs only pull low, the card's logic 1 being the pull-up.
#include "sim/at89c5x.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "sim/events.h"

namespace sim {
namespace {

const uint64_t US = 1000, MS = 1000 * US;
const uint64_t NEVER = ~0ull;

// Flash Programming and Verification Characteristics. Where the limit comes
// from: [datasheet] read in the part's own datasheet; [sibling] read in the
// datasheet of a sibling part; [assumed] the table as remembered from the
// AT89C51/52 datasheets, not seen in a copy at hand.
const float VCC_MIN = 4.5f, VCC_MAX = 5.5f;  // VCC = 5 V +-10 % [assumed]
// Programming enable of the 12 V parts [assumed].
const float VPP_MIN = 11.5f, VPP_MAX = 12.5f;
const float EA_LOGIC_MAX = VCC_MAX + 0.5f;  // VIH up to VCC + 0.5 V [assumed]
const uint64_t T_SHGL = 10 * US;     // VPP setup to PROG low, min [assumed]
const uint64_t T_GHSL = 10 * US;     // VPP hold after PROG, min [assumed]
const uint64_t T_GLGH_MIN = 1 * US;  // PROG width, min [assumed]
// PROG width, max [assumed]. A longer pulse still programs the byte: the
// write cycle starts when PROG rises. It is a warning, not a lost byte.
const uint64_t T_GLGH_MAX = 110 * US;
// The byte write "typically takes no more than 1.5 ms" [datasheet];
// tWC <= 2.0 ms [assumed].
const uint64_t T_WC = 1500 * US;
// Chip erase holds ALE/PROG low for 10 ms [sibling: AT89C4051]. A
// programmer times it with a delay loop calibrated against the BIOS tick
// (one tick in 50 to 100), so a pulse up to 5 % short is taken as meant for
// 10 ms [our assumption].
const uint64_t T_ERASE_MIN = 9500 * US;
// Absolute maximum rating: -1.0 V to +7.0 V on any pin [assumed]. Only the
// EA/VPP pin of the 12 V parts takes the 12 V programming enable.
const float PIN_ABS_MAX = 7.0f;

// Socket pins of the signals (chip pin n in socket pin n).
enum {
  PIN_P1_0 = 1,  // A0..A7 on pins 1-8
  PIN_RST = 9,
  PIN_RDY = 14,  // P3.4, RDY/BSY
  PIN_P3_6 = 16,
  PIN_P3_7 = 17,
  PIN_XTAL2 = 18,
  PIN_XTAL1 = 19,
  PIN_GND = 20,
  PIN_P2_0 = 21,  // A8 upwards on pins 21-26
  PIN_P2_6 = 27,
  PIN_P2_7 = 28,
  PIN_PSEN = 29,
  PIN_PROG = 30,  // ALE/PROG
  PIN_VPP = 31,   // EA/VPP
  PIN_P0_0 = 39,  // D0 on pin 39 ... D7 on pin 32
  PIN_VCC = 40
};

uint64_t pin_bit(int pin) { return 1ull << (pin - 1); }

// The model's table: one row a part.
const at89_part kParts[] = {
    {{"at89c51", nullptr}, "at89c51", 0x51, 4096, 12, false, false},
    {{"at89c52", "mcsprog"}, "at89c52", 0x52, 8192, 13, false, false},
    // 20 K bytes by its datasheet. A0-A13 are decoded, A13 on P2.5; the
    // pin of A14 (0x4000 up) is not known here, so A14 stays 0.
    {{"at89c55", nullptr}, "at89c55", 0x55, 20480, 14, false, false},
    {{"at89c51-5v", nullptr}, "at89c51-5v", 0x51, 4096, 12, true, false},
    {{"at89c52-5v", nullptr}, "at89c52-5v", 0x52, 8192, 13, true, false},
    {{"at89c55-5v", nullptr}, "at89c55-5v", 0x55, 20480, 14, true, false},
    {{"at89c52-stuck", nullptr}, "at89c52-stuck", 0x52, 8192, 13, false, true},
};

}  // namespace

const at89_part *find_at89_part(const char *name) {
  for (const at89_part &p : kParts)
    if (strcmp(p.id.name, name) == 0)
      return &p;
  return nullptr;
}

at89c5x::at89c5x(const at89_part &part)
    : virtual_chip(part.id.name, part.stuck_busy), part_(&part) {
  memset(own_, 0xFF, part.flash_bytes);  // shipped erased
  own_[part.flash_bytes] = 0;
  memset(&in_, 0, sizeof in_);
  enabled_since_ = NEVER;
  memset(&sampled_, 0, sizeof sampled_);
  over_limit_ = 0;
  memset(seen_, 0, sizeof seen_);
  seen_valid_ = false;
  pulse_ = pulse_spoiled_ = false;
  pulse_start_ = 0;
  pulse_mark_ = pulse_mark();
  memset(&pulse_in_, 0, sizeof pulse_in_);
  cycle_ = cycle_held_ = false;
  cycle_hold_end_ = cycle_end_ = 0;
  memset(&cycle_in_, 0, sizeof cycle_in_);
}

// The chip file holds the code bytes of the part's size, then the lock
// bits (bit n - 1: lock bit n programmed).
at89c5x::memory_layout at89c5x::layout() {
  return {part_->file_as, own_, memory_bytes()};
}

// There are three lock bits.
void at89c5x::taken(void) {
  if (locks() & ~7) {
    locks() &= 7;
    stored(&locks(), 1);
  }
}

namespace {

struct mode_entry {
  int code;  // P2.6 bit 0, P2.7 bit 1, P3.6 bit 2, P3.7 bit 3
  const char *name;
};

}  // namespace

// Mode kinds in the order of at89c5x::mode_kind, with their pin codes.
static const mode_entry kModes[] = {
    {-1, "no mode"},         {12, "read code data"},   {0, "read signature"},
    {14, "code byte write"}, {15, "lock bit 1 write"}, {3, "lock bit 2 write"},
    {5, "lock bit 3 write"}, {1, "chip erase"},
};

// The pins of the DIP-40 package.
static const char *const kPinNames[SOCKET_PINS + 1] = {
    "",     "P1.0", "P1.1",     "P1.2",   "P1.3",  "P1.4",  "P1.5",
    "P1.6", "P1.7", "RST",      "P3.0",   "P3.1",  "P3.2",  "P3.3",
    "P3.4", "P3.5", "P3.6",     "P3.7",   "XTAL2", "XTAL1", "GND",
    "P2.0", "P2.1", "P2.2",     "P2.3",   "P2.4",  "P2.5",  "P2.6",
    "P2.7", "PSEN", "ALE/PROG", "EA/VPP", "P0.7",  "P0.6",  "P0.5",
    "P0.4", "P0.3", "P0.2",     "P0.1",   "P0.0",  "VCC"};

const char *at89c5x::pin_name(int pin) const { return kPinNames[pin]; }

// Unpowered, powered but out of programming mode, then the programming
// modes in the order of mode_kind.
const char *const *at89c5x::mode_names(int *count) const {
  static const char *const names[] = {"unpowered",        "running",
                                      "no mode",          "read code data",
                                      "read signature",   "code byte write",
                                      "lock bit 1 write", "lock bit 2 write",
                                      "lock bit 3 write", "chip erase"};
  *count = (int)(sizeof names / sizeof names[0]);
  return names;
}

chip_state at89c5x::state() const {
  chip_state s;
  s.mode = !in_.powered ? 0 : !in_.prog_mode ? 1 : 2 + in_.mode;
  s.busy = cycle_;
  s.address = in_.address;
  s.data = in_.data;
  s.command = 0;
  return s;
}

at89c5x::inputs at89c5x::sample(const pin_drive *pins) const {
  inputs in;
  const pin_drive &vcc = pins[PIN_VCC];
  bool supplied = vcc.vcc || vcc.vop || vcc.vhh || vcc.vhh_c;
  in.powered = supplied && pins[PIN_GND].ground && vcc.volts >= VCC_MIN &&
               vcc.volts <= VCC_MAX;
  in.prog_mode = in.powered && pins[PIN_RST].high && !pins[PIN_PSEN].high &&
                 pins[PIN_XTAL1].osc && pins[PIN_XTAL2].osc;
  in.prog = pins[PIN_PROG].high;
  float ea = pins[PIN_VPP].volts;
  in.vpp_volts = ea;
  in.vpp_logic = pins[PIN_VPP].high && ea <= EA_LOGIC_MAX;
  in.ea_high = pins[PIN_VPP].high;
  in.enabled =
      part_->low_voltage ? in.vpp_logic : (ea >= VPP_MIN && ea <= VPP_MAX);
  int code = pins[PIN_P2_6].high | pins[PIN_P2_7].high << 1 |
             pins[PIN_P3_6].high << 2 | pins[PIN_P3_7].high << 3;
  in.mode = NO_MODE;
  for (int k = READ_CODE; k <= CHIP_ERASE; k++)
    if (kModes[k].code == code)
      in.mode = (mode_kind)k;
  unsigned a = 0;
  for (int i = 0; i < 8; i++)
    a |= (unsigned)pins[PIN_P1_0 + i].high << i;
  for (int i = 0; i < 6; i++)
    a |= (unsigned)pins[PIN_P2_0 + i].high << (8 + i);
  in.address = a & ((1u << part_->address_bits) - 1);
  unsigned d = 0;
  for (int i = 0; i < 8; i++)
    d |= (unsigned)pins[PIN_P0_0 - i].high << i;
  in.data = (uint8_t)d;
  return in;
}

void at89c5x::check_damage(const pin_drive *pins) {
  uint64_t over = 0;
  for (int p = 1; p <= SOCKET_PINS; p++) {
    bool vpp_pin = p == PIN_VPP && !part_->low_voltage;
    if (!vpp_pin && pins[p].volts > PIN_ABS_MAX)
      over |= pin_bit(p);
  }
  uint64_t fresh = over & ~over_limit_;
  for (int p = 1; p <= SOCKET_PINS; p++) {
    if (!(fresh & pin_bit(p)))
      continue;
    say(EV_DAMAGE, F_ABS_MAX,
        "pin %d at %.1f V, beyond the %.1f V absolute maximum of its pins%s", p,
        (double)pins[p].volts, (double)PIN_ABS_MAX,
        p == PIN_VPP ? " (this -5 part takes logic levels on EA/VPP)" : "");
  }
  over_limit_ = over;
}

// The datasheet rule behind each fault, as reports name it.
static const char *const kFaultRules[] = {
    "flash programming modes",   // F_NO_WRITE_MODE
    "RDY/BSY",                   // F_BUSY
    "VPP",                       // F_NOT_ENABLED
    "VPP",                       // F_LOGIC_LEVEL_VPP
    "tSHGL",                     // F_VPP_SETUP
    "tGHAX, tGHDX",              // F_CHANGED: held while PROG is low
    "tGLGH",                     // F_WIDTH
    "chip erase pulse",          // F_ERASE_WIDTH
    "tGHSL",                     // F_VPP_HOLD
    "chip erase first",          // F_NON_BLANK
    "tWC",                       // F_ABORTED
    "tGLGH",                     // F_LONG_PULSE
    "absolute maximum ratings",  // F_ABS_MAX
};

void at89c5x::say(event_kind kind, fault f, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  virtual_chip::say(kind, kFaultRules[f], fmt, ap);
  va_end(ap);
}

void at89c5x::advance(uint64_t now_ns) {
  if (!cycle_)
    return;
  // EA/VPP has not changed since the last update, or the update that
  // changed it would have ended the cycle.
  if (!cycle_held_ && now_ns >= cycle_hold_end_)
    cycle_held_ = true;
  if (cycle_held_ && now_ns >= cycle_end_)
    finish_write();
}

bool at89c5x::busy(uint64_t now_ns) {
  advance(now_ns);
  return cycle_;
}

void at89c5x::finish_write() {
  cycle_ = false;
  switch (cycle_in_.mode) {
    case WRITE_CODE:
      if (takes_write((long)cycle_in_.address))
        set_code(cycle_in_.address, cycle_in_.data);
      break;
    case WRITE_LB1:
    case WRITE_LB2:
    case WRITE_LB3:
      set_lock_bit(cycle_in_.mode - WRITE_LB1 + 1);
      break;
    default:
      break;
  }
}

void at89c5x::abort_write(const char *why) {
  cycle_ = false;
  op_ = kModes[cycle_in_.mode].name;
  say(EV_PROTOCOL, F_ABORTED, "%s during the %s cycle; it is lost", why,
      kModes[cycle_in_.mode].name);
}

void at89c5x::update(const pin_drive *pins, uint64_t now_ns) {
  op_ = nullptr;
  advance(now_ns);
  if (!seen_valid_ || memcmp(seen_, pins, sizeof seen_) != 0) {
    memcpy(seen_, pins, sizeof seen_);
    seen_valid_ = true;
    check_damage(pins);
    sampled_ = sample(pins);
  }
  inputs in = sampled_;
  if (!in.powered) {
    if (in_.powered) {
      if (cycle_)
        abort_write("power removed");
      pulse_ = false;
    }
    in_ = in;
    return;
  }
  bool was_enabled = in_.powered && in_.enabled;
  if (!in.enabled)
    enabled_since_ = NEVER;
  else if (!was_enabled)
    enabled_since_ = now_ns;

  if (cycle_ && !cycle_held_ && !in.enabled)
    abort_write(
        "EA/VPP left the program enable level within tGHSL (10 us) "
        "of PROG rising");
  if (cycle_ && !in.prog_mode)
    abort_write("programming mode left");

  if (in_.prog && !in.prog) {
    if (in.prog_mode)
      on_prog_low(in, now_ns);
  } else if (!in_.prog && in.prog) {
    if (pulse_)
      on_prog_high(in, now_ns);
  } else if (!in.prog && pulse_ && !pulse_spoiled_) {
    bool code = pulse_in_.mode == WRITE_CODE;
    if (in.mode != pulse_in_.mode || !in.enabled || !in.prog_mode ||
        (code &&
         (in.address != pulse_in_.address || in.data != pulse_in_.data))) {
      pulse_spoiled_ = true;
      op_ = kModes[pulse_in_.mode].name;
      say(EV_PROTOCOL, F_CHANGED,
          "mode, address, data or EA/VPP changed while PROG "
          "was low in a %s; nothing written",
          kModes[pulse_in_.mode].name);
    }
  }
  in_ = in;
}

void at89c5x::on_prog_low(const inputs &in, uint64_t now_ns) {
  pulse_ = false;
  const char *what = kModes[in.mode].name;
  op_ = what;
  operation_done(op_);
  if (in.mode < WRITE_CODE) {
    say(EV_PROTOCOL, F_NO_WRITE_MODE,
        "PROG pulsed low in %s (pins code %d); no "
        "write is selected",
        what, kModes[in.mode].code);
    return;
  }
  if (cycle_) {
    say(EV_PROTOCOL, F_BUSY,
        "PROG pulsed low for a %s while a write cycle runs "
        "(RDY/BSY low); ignored",
        what);
    return;
  }
  if (!in.enabled) {
    if (!part_->low_voltage && in.vpp_logic)
      say(EV_PROTOCOL, F_LOGIC_LEVEL_VPP,
          "%s pulse with EA/VPP at logic high: "
          "this part programs only with 12 V on EA/VPP; nothing "
          "written",
          what);
    else
      say(EV_PROTOCOL, F_NOT_ENABLED,
          "%s pulse with EA/VPP at %.1f V, not the "
          "program enable level; nothing written",
          what, (double)in.vpp_volts);
    return;
  }
  if (now_ns - enabled_since_ < T_SHGL) {
    say(EV_PROTOCOL, F_VPP_SETUP,
        "%s pulse %llu ns after EA/VPP came up; tSHGL "
        "needs 10 us; nothing written",
        what, (unsigned long long)(now_ns - enabled_since_));
    return;
  }
  pulse_ = true;
  pulse_spoiled_ = false;
  pulse_start_ = now_ns;
  pulse_mark_ = pulse_mark_now();
  pulse_in_ = in;
}

void at89c5x::on_prog_high(const inputs &in, uint64_t now_ns) {
  pulse_ = false;
  if (pulse_spoiled_)
    return;  // reported when it happened
  const inputs &p = pulse_in_;
  const char *what = kModes[p.mode].name;
  op_ = what;
  bool code = p.mode == WRITE_CODE;
  if (in.mode != p.mode || !in.enabled ||
      (code && (in.address != p.address || in.data != p.data))) {
    say(EV_PROTOCOL, F_CHANGED,
        "mode, address, data or EA/VPP changed as PROG rose "
        "in a %s; nothing written",
        what);
    return;
  }
  uint64_t width = now_ns - pulse_start_;
  if (p.mode == CHIP_ERASE) {
    if (width < T_ERASE_MIN) {
      say(EV_PROTOCOL, F_ERASE_WIDTH,
          "chip erase with PROG low for %.3f ms; it needs "
          "10 ms; nothing erased",
          (double)width / MS);
      return;
    }
    memset(codes(), 0xFF, part_->flash_bytes);
    locks() = 0;
    stored(codes(), memory_bytes());
    return;
  }
  if (width < T_GLGH_MIN) {
    say(EV_PROTOCOL, F_WIDTH,
        "%s with PROG low for %.3f ms; tGLGH needs at least 1 us; "
        "nothing written",
        what, (double)width / MS);
    return;
  }
  if (width > T_GLGH_MAX)
    long_pulse(what, width);
  if (code && lock_bit(1))
    return;  // lock bit 1: further programming off
  if (code && codes()[p.address] != 0xFF) {
    say(EV_PROTOCOL, F_NON_BLANK,
        "code byte write of %02X at %04X, which holds %02X: "
        "a non-blank byte needs a chip erase first; nothing written",
        p.data, p.address, codes()[p.address]);
    return;
  }
  cycle_ = true;
  cycle_held_ = false;
  cycle_hold_end_ = now_ns + T_GHSL;
  // tGHBL: BUSY follows PROG high within 1 us; here at once.
  cycle_end_ = never_ready() ? NEVER : now_ns + T_WC;
  cycle_in_ = p;
}

// A PROG pulse's width as a report gives it: in us below a millisecond, so
// that one just beyond tGLGH's 110 us reads so.
static void width_text(char *text, size_t size, uint64_t ns) {
  if (ns < MS)
    snprintf(text, size, "%.1f us", (double)ns / US);
  else
    snprintf(text, size, "%.3f ms", (double)ns / MS);
}

// Written all the same; the report says what made the pulse too long.
void at89c5x::long_pulse(const char *what, uint64_t width) {
  pulse_account a = account_for_pulse(width, T_GLGH_MAX, pulse_mark_);
  char w[24], counted[24];
  width_text(w, sizeof w, width);
  width_text(counted, sizeof counted, a.counted_ns);
  switch (a.cause) {
    case BY_HOST:
      say(EV_HOST_STALL, F_LONG_PULSE,
          "%s with PROG low for %s, beyond the 110 us maximum of tGLGH: the "
          "host held the program up for %.0f us of it, not the program's "
          "timing; written all the same",
          what, w, (double)a.host_ns / US);
      break;
    case BETWEEN_ACCESSES:
      say(EV_WARNING, F_LONG_PULSE,
          "%s with PROG low for %s, beyond the 110 us maximum of tGLGH; its "
          "accesses and delay passes make %s, the rest went by between them "
          "(the program's code, or a stop of the process there); written all "
          "the same",
          what, w, counted);
      break;
    case BY_PROGRAM:
      say(EV_WARNING, F_LONG_PULSE,
          "%s with PROG low for %s, beyond the 110 us maximum of tGLGH; "
          "written all the same",
          what, w);
      break;
  }
}

uint8_t at89c5x::output() const {
  if (in_.mode == READ_SIGNATURE) {
    switch (in_.address) {
      case 0x30:
        return 0x1E;  // Atmel
      case 0x31:
        return part_->device_code;
      case 0x32:
        return part_->low_voltage ? 0x05 : 0xFF;
      default:
        return 0xFF;  // no byte there: outputs off
    }
  }
  // Data polling: during a write cycle P0.7 gives the complement of the
  // datum being written.
  if (cycle_)
    return (uint8_t)(cycle_in_.data ^ 0x80);
  // Lock bit 2 (lock modes 3 and 4) disables verify: outputs stay off.
  if (lock_bit(2) || in_.address >= part_->flash_bytes)
    return 0xFF;
  return codes()[in_.address];
}

uint64_t at89c5x::pulls_low(uint64_t now_ns) {
  advance(now_ns);
  if (!in_.prog_mode)
    return 0;
  uint64_t low = cycle_ ? pin_bit(PIN_RDY) : 0;
  bool read = in_.mode == READ_CODE || in_.mode == READ_SIGNATURE;
  if (read && in_.prog && in_.ea_high) {
    uint8_t v = output();
    for (int i = 0; i < 8; i++)
      if (!((v >> i) & 1))
        low |= pin_bit(PIN_P0_0 - i);
  }
  return low;
}

namespace {

const chip_name *part_at(int i) {
  int n = (int)(sizeof kParts / sizeof kParts[0]);
  return i >= 0 && i < n ? &kParts[i].id : nullptr;
}

unsigned flash_bytes_at(int i) { return kParts[i].flash_bytes; }

socket_device *make(const char *name, const char *state_file, char *error,
                    size_t size) {
  static at89c5x socket(kParts[0]);
  const at89_part *part = find_at89_part(name);
  if (!part)
    return nullptr;
  socket = at89c5x(*part);
  if (state_file && !socket.keep_in(state_file, error, size))
    return nullptr;
  return &socket;
}

}  // namespace

const chip_model at89c5x_model = {part_at, flash_bytes_at, make};

}  // namespace sim
