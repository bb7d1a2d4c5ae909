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

card::card(uint16_t base)
    : base_(base), selected_(0), device_(nullptr), now_(0) {
  memset(regs_, 0, sizeof regs_);
  memset(pins_, 0, sizeof pins_);
  recompute();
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
  recompute();
}

uint8_t card::read_pins(int bank) {
  uint64_t low = device_ ? device_->pulls_low(now_) : 0;
  uint8_t v = 0;
  for (int b = 0; b < 8; ++b) {
    int p = bank * 8 + b + 1;
    const pin_drive &d = pins_[p];
    bool supplied = d.vcc || d.vop || d.vhh || d.vhh_c || d.vop24;
    bool high = d.high && !d.ground;
    if (!supplied && ((low >> (p - 1)) & 1))
      high = false;
    if (high)
      v |= (uint8_t)(1 << b);
  }
  return v;
}

void card::recompute() {
  pin_drive old[SOCKET_PINS + 1];
  memcpy(old, pins_, sizeof old);
  uint8_t other = regs_[0xEF];
  for (int p = 1; p <= SOCKET_PINS; ++p) {
    int bank = (p - 1) / 8, b = (p - 1) % 8;
    pin_drive &d = pins_[p];
    memset(&d, 0, sizeof d);
    d.logic = bit(regs_[0xE0 + bank], b);
    d.vop = bit(regs_[0xE8 + bank], b);
    d.vhh = bit(regs_[0xF0 + bank], b);
  }
  for (int b = 0; b < 8; ++b)
    pins_[kVccPinsED[b]].vcc = bit(regs_[0xED], b);
  for (int b = 0; b < 6; ++b)
    pins_[kVccPinsEE[b]].vcc = bit(regs_[0xEE], b);
  for (int b = 3; b < 8; ++b)
    pins_[35 - b].vhh_c = bit(regs_[0xF5], b);
  if (bit(other, 0)) {
    pins_[11].ground = pins_[30].ground = true;
  } else {
    pins_[20].ground = true;
  }
  pins_[7].vop24 = bit(other, 1);
  pins_[25].vop24 = bit(other, 2);
  pins_[2].osc = pins_[3].osc = bit(other, 3);
  pins_[18].osc = pins_[19].osc = bit(other, 4);

  for (int p = 1; p <= SOCKET_PINS; ++p) {
    pin_drive &d = pins_[p];
    int sources = d.vcc + d.vop + d.vhh + d.vhh_c + d.vop24 + d.ground;
    if (d.ground)
      d.volts = 0.0f;
    else if (d.vhh || d.vhh_c)
      d.volts = vhh_volts();
    else if (d.vcc)
      d.volts = vcc_volts();
    else if (d.vop || d.vop24)
      d.volts = vop_volts();
    else
      d.volts = d.logic ? 5.0f : 0.0f;
    d.high = d.volts >= 2.0f;
    const pin_drive &o = old[p];
    int old_sources = o.vcc + o.vop + o.vhh + o.vhh_c + o.vop24 + o.ground;
    if (sources > 1 && old_sources <= 1)
      report(EV_CARD, "pin %d: two sources connected at once (short)", p);
    bool supplied = sources - d.ground > 0;
    bool old_supplied = old_sources - o.ground > 0;
    if (supplied && !d.logic && !(old_supplied && !o.logic))
      report(EV_CARD, "pin %d: supply switched against a logic low output", p);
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
