// The virtual card at 0x2E0 driven as a program drives it, from the card's
// register map: a register's id to the base port, then its value through
// base + 2. The per-pin registers are kept in shadow bytes, so that one
// pin changes at a time. Every port access takes access_ns of the test's
// clock, or (clocked) a bus cycle of the machine's clock (sim/clock.h), on
// which a wait is passes of the delay loop.
#ifndef TESTS_SIM_CARD_REGISTERS_H
#define TESTS_SIM_CARD_REGISTERS_H

#include <stdint.h>

#include "sim/card.h"
#include "sim/clock.h"

struct card_registers {
  // Ids of the register map. The logic outputs, which read back the pins'
  // levels, and the Vop and Vhh switches take a bank of eight pins each
  // (pins 8b + 1 to 8b + 8 in bits 0 to 7); a level code k gives k times
  // 0.1 V (Vop), 0.06 V (Vhh) or 0.04 V (Vcc), less 0.6 V; OTHER chooses
  // the ground (bit 0 clear: pin 20) and the oscillators (bit 4: pins 18
  // and 19).
  enum {
    LOGIC = 0xE0,
    VOP_LEVEL = 0xE5,
    VHH_LEVEL = 0xE6,
    VCC_LEVEL = 0xE7,
    VOP_ON = 0xE8,
    OTHER = 0xEF,
    VHH_ON = 0xF0
  };

  sim::card card{0x2E0};
  uint64_t t = 0;  // now, in ns
  uint64_t access_ns = 1000;
  bool clocked = false;
  uint8_t logic[5] = {}, vop_on[5] = {}, vhh_on[5] = {}, vcc_on[2] = {};

  void wait(uint64_t ns) {
    if (clocked) {
      for (uint64_t i = 0; i < ns / sim::LOOP_UNIT_NS; i++)
        sim::clock_loop_pass();
      t = sim::clock_now_ns();
    } else {
      t += ns;
    }
    card.set_time(t);
  }
  void out(uint16_t port, int value) {
    access();
    card.out(port, (uint8_t)value);
    if (clocked)
      sim::clock_access_served();
  }
  void wr(int id, int value) {
    out(0x2E0, id);
    out(0x2E2, value);
  }
  int rd(int id) {
    out(0x2E0, id);
    access();
    return card.in(0x2E2);
  }

  static int bank(int p) { return (p - 1) / 8; }
  // The logic outputs of a bank at once.
  void logic_bank(int b, int byte) {
    logic[b] = (uint8_t)byte;
    wr(LOGIC + b, byte);
  }
  void pin(int p, bool level) { set(logic, LOGIC, p, level); }
  void vop(int p, bool on) { set(vop_on, VOP_ON, p, on); }
  void vhh(int p, bool on) { set(vhh_on, VHH_ON, p, on); }
  // The Vcc switch of a pin that has one.
  void vcc(int p, bool on) {
    for (const vcc_switch &s : kVcc)
      if (s.pin == p) {
        uint8_t &b = vcc_on[s.id - 0xED];
        b = (uint8_t)(on ? b | s.mask : b & ~s.mask);
        wr(s.id, b);
      }
  }
  // A pin's level, its logic output at 1 (the pull-up) first.
  int read_pin(int p) {
    pin(p, 1);
    return (rd(LOGIC + bank(p)) >> ((p - 1) % 8)) & 1;
  }
  // The socket left dead, the switches opened before the logic outputs
  // drop: Vhh and Vhh-c, Vop, Vcc, then the ground and oscillator choice
  // (ground on pin 20, no oscillator). The levels stay set.
  void power_off() {
    for (int id = VHH_ON; id <= 0xF6; id++)
      wr(id, 0);
    for (int id = VOP_ON; id <= OTHER; id++)
      wr(id, 0);
    for (int b = 0; b < 5; b++) {
      vop_on[b] = vhh_on[b] = 0;
      logic_bank(b, 0);
    }
    vcc_on[0] = vcc_on[1] = 0;
  }

 private:
  struct vcc_switch {
    int pin, id;
    uint8_t mask;
  };
  // The Vcc switches: 0xED bit 0 up pins 40, 36, 34, 32, 31, 30, 29, 28;
  // 0xEE bit 0 up pins 27, 26, 9, 7, 5, 1.
  static constexpr vcc_switch kVcc[] = {
      {40, 0xED, 0x01}, {36, 0xED, 0x02}, {34, 0xED, 0x04}, {32, 0xED, 0x08},
      {31, 0xED, 0x10}, {30, 0xED, 0x20}, {29, 0xED, 0x40}, {28, 0xED, 0x80},
      {27, 0xEE, 0x01}, {26, 0xEE, 0x02}, {9, 0xEE, 0x04},  {7, 0xEE, 0x08},
      {5, 0xEE, 0x10},  {1, 0xEE, 0x20}};

  void access() {
    t = clocked ? sim::clock_bus_cycle() : t + access_ns;
    card.set_time(t);
  }
  void set(uint8_t *shadow, int first_id, int p, bool on) {
    uint8_t &b = shadow[bank(p)];
    uint8_t m = (uint8_t)(1 << ((p - 1) % 8));
    b = (uint8_t)(on ? b | m : b & ~m);
    wr(first_id + bank(p), b);
  }
};

#endif
