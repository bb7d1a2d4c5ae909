// Register decoding and pin electrics of the virtual ALL03 card.
#include "sim/card.h"

#include <stdio.h>
#include <string.h>

#include "sim/events.h"

namespace sim {
namespace {

// Vcc switches: register 0xED bits 7..0, register 0xEE bits 5..0.
const int kVccPinsED[8] = {40, 36, 34, 32, 31, 30, 29, 28};  // bit 0 first
const int kVccPinsEE[6] = {27, 26, 9, 7, 5, 1};              // bit 0 first

// Supply level code k gives k * step - 0.6 V.
float level_volts(uint8_t code, double step) {
  return (float)(code * step - 0.6);
}

bool bit(uint8_t byte, int n) { return (byte >> n) & 1; }

}  // namespace

const char *socket_device::pin_name(int) const { return ""; }

const char *const *socket_device::mode_names(int *count) const {
  *count = 0;
  return nullptr;
}

chip_state socket_device::state() const { return chip_state(); }

void socket_device::set_faults(bool, long) {}

void card::set_stuck(uint64_t low, uint64_t high) {
  stuck_low_ = low;
  stuck_high_ = high;
  recompute(1, SOCKET_PINS);
}

card::card(uint16_t base)
    : base_(base), selected_(0), device_(nullptr), now_(0) {
  memset(regs_, 0, sizeof regs_);
  memset(pins_, 0, sizeof pins_);
  recompute(1, SOCKET_PINS);
}

void card::plug(socket_device *device) {
  device_ = device;
  if (device_)
    device_->update(pins_, now_);
}

float card::vcc_volts() const { return level_volts(regs_[0xE7], 0.04); }
float card::vhh_volts() const { return level_volts(regs_[0xE6], 0.06); }
float card::vop_volts() const { return level_volts(regs_[0xE5], 0.1); }

void card::out(uint16_t port, uint8_t value) {
  if (port == base_) {
    selected_ = value;
  } else if (port == base_ + 2) {
    write_reg(selected_, value);
  }
}

uint8_t card::in(uint16_t port) {
  if (port == base_ + 2 && selected_ >= 0xE0 && selected_ <= 0xE4)
    return read_pins(selected_ - 0xE0);
  return 0xFF;  // the other registers give no data; other ports float
}

void card::write_reg(int id, uint8_t value) {
  if (id < 0xE0 || id > 0xF7)
    return;  // no register behind these ids
  if (regs_[id] == value) {
    // The pins stay as they are; the chip still sees the time go by.
    if (device_)
      device_->update(pins_, now_);
    return;
  }
  regs_[id] = value;
  // A per-pin register reaches the eight pins of its bank only.
  int bank = -1;
  if (id <= 0xE4)
    bank = id - 0xE0;
  else if (id >= 0xE8 && id <= 0xEC)
    bank = id - 0xE8;
  else if (id >= 0xF0 && id <= 0xF4)
    bank = id - 0xF0;
  if (bank >= 0)
    recompute(bank * 8 + 1, bank * 8 + 8);
  else
    recompute(1, SOCKET_PINS);
}

// A supplied pin reads its supply; a logic 1 reads low where the chip
// pulls it low.
static bool reads_high(const pin_drive &d, bool chip_pulls_low) {
  bool supplied = d.vcc || d.vop || d.vhh || d.vhh_c || d.vop24;
  bool high = d.high && !d.ground;
  return high && !(chip_pulls_low && !supplied);
}

uint64_t card::levels() {
  uint64_t low = device_ ? device_->pulls_low(now_) : 0;
  uint64_t v = 0;
  for (int p = 1; p <= SOCKET_PINS; ++p)
    if (reads_high(pins_[p], (low >> (p - 1)) & 1))
      v |= 1ull << (p - 1);
  return (v | stuck_high_) & ~stuck_low_;
}

uint8_t card::read_pins(int bank) {
  uint64_t low = device_ ? device_->pulls_low(now_) : 0;
  uint8_t v = 0;
  for (int b = 0; b < 8; ++b) {
    int p = bank * 8 + b + 1;
    if (reads_high(pins_[p], (low >> (p - 1)) & 1))
      v |= (uint8_t)(1 << b);
  }
  int shift = bank * 8;
  return (uint8_t)((v | (uint8_t)(stuck_high_ >> shift)) &
                   ~(uint8_t)(stuck_low_ >> shift));
}

// Vcc switch of a pin: register and bit, or register 0 where it has none.
struct vcc_switch {
  uint8_t id;
  uint8_t bit;
};

static vcc_switch vcc_switch_of(int pin) {
  for (int b = 0; b < 8; b++)
    if (kVccPinsED[b] == pin)
      return {0xED, (uint8_t)b};
  for (int b = 0; b < 6; b++)
    if (kVccPinsEE[b] == pin)
      return {0xEE, (uint8_t)b};
  return {0, 0};
}

void card::recompute(int first, int last) {
  ++drive_changes_;
  static vcc_switch vcc_of[SOCKET_PINS + 1];
  static bool vcc_known;
  if (!vcc_known) {
    for (int p = 1; p <= SOCKET_PINS; ++p)
      vcc_of[p] = vcc_switch_of(p);
    vcc_known = true;
  }
  uint8_t other = regs_[0xEF];
  float vcc = vcc_volts(), vhh = vhh_volts(), vop = vop_volts();
  for (int p = first; p <= last; ++p) {
    int bank = (p - 1) / 8, b = (p - 1) % 8;
    pin_drive d;
    memset(&d, 0, sizeof d);
    d.logic = bit(regs_[0xE0 + bank], b);
    d.vop = bit(regs_[0xE8 + bank], b);
    d.vhh = bit(regs_[0xF0 + bank], b);
    d.vcc = vcc_of[p].id && bit(regs_[vcc_of[p].id], vcc_of[p].bit);
    d.vhh_c = p >= 28 && p <= 32 && bit(regs_[0xF5], 35 - p);
    d.ground = bit(other, 0) ? (p == 11 || p == 30) : p == 20;
    d.vop24 = (p == 7 && bit(other, 1)) || (p == 25 && bit(other, 2));
    d.osc = ((p == 2 || p == 3) && bit(other, 3)) ||
            ((p == 18 || p == 19) && bit(other, 4));
    if (d.ground)
      d.volts = 0.0f;
    else if (d.vhh || d.vhh_c)
      d.volts = vhh;
    else if (d.vcc)
      d.volts = vcc;
    else if (d.vop || d.vop24)
      d.volts = vop;
    else
      d.volts = d.logic ? 5.0f : 0.0f;
    d.high = d.volts >= 2.0f;
    uint64_t pin_bit = 1ull << (p - 1);
    if (stuck_low_ & pin_bit)
      d.high = false;
    if (stuck_high_ & pin_bit)
      d.high = true;

    const pin_drive &o = pins_[p];
    int sources = d.vcc + d.vop + d.vhh + d.vhh_c + d.vop24 + d.ground;
    int old_sources = o.vcc + o.vop + o.vhh + o.vhh_c + o.vop24 + o.ground;
    if (sources > 1 && old_sources <= 1)
      report(EV_CARD, "one source a pin",
             "pin %d: two sources connected at once (short)", p);
    bool supplied = sources - d.ground > 0;
    bool old_supplied = old_sources - o.ground > 0;
    if (supplied && !d.logic && !(old_supplied && !o.logic))
      report(EV_CARD, "connection order",
             "pin %d: supply switched against a logic low output", p);
    pins_[p] = d;
  }
  if (device_)
    device_->update(pins_, now_);
}

bool card::socket_dead() const {
  for (int id = 0xE0; id <= 0xE4; ++id)
    if (regs_[id])
      return false;
  for (int id = 0xE8; id <= 0xF6; ++id)
    if (id != 0xEF && regs_[id])
      return false;
  return (regs_[0xEF] & 0x1E) == 0;  // no vop24 path, no oscillator
}

void card::describe(char *text, size_t size) const {
  size_t n = 0;
  text[0] = 0;
  if (socket_dead()) {
    snprintf(text, size, "socket dead");
    return;
  }
  for (int p = 1; p <= SOCKET_PINS && n < size; ++p) {
    const pin_drive &d = pins_[p];
    if (!(d.logic || d.vcc || d.vop || d.vhh || d.vhh_c || d.vop24 || d.osc))
      continue;
    n += (size_t)snprintf(text + n, size - n, "pin %d:%s%s%s%s%s%s%s %.2fV\n",
                          p, d.logic ? " logic1" : "", d.vcc ? " vcc" : "",
                          d.vop ? " vop" : "", d.vhh ? " vhh" : "",
                          d.vhh_c ? " vhh-c" : "", d.vop24 ? " vop24" : "",
                          d.osc ? " osc" : "", (double)d.volts);
  }
}

}  // namespace sim
