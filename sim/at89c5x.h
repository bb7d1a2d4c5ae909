// Virtual AT89C51, AT89C52 and AT89C55 in the flash programming mode of
// their datasheets: RST high, PSEN low and a clock on XTAL1/XTAL2 with 5 V
// on VCC (pin 40) and ground on pin 20; the mode on P2.6, P2.7, P3.6 and
// P3.7; the address on P1 and P2.0 up; data on P0; ALE/PROG pulsed low to
// write; EA/VPP the program enable; RDY/BSY on P3.4. Each part also exists
// in the version shipped for low-voltage programming ("-5" on its top mark).
#ifndef SIM_AT89C5X_H
#define SIM_AT89C5X_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "sim/card.h"
#include "sim/chip_model.h"
#include "sim/events.h"
#include "sim/pulse_cause.h"
#include "sim/virtual_chip.h"

namespace sim {

// One part as it comes from the tube: a row of the model's table.
struct at89_part {
  chip_name id;         // its name, and the program that has it by default
  const char *file_as;  // the chip its state file holds (sim/chip_file.h)
  uint8_t device_code;  // signature byte at 031H
  unsigned flash_bytes;
  int address_bits;  // address lines the part decodes; higher ones wrap
  bool low_voltage;  // program enable at logic high; 032H reads 05H
  bool stuck_busy;   // test part: RDY/BSY never returns after a write
};

// The part of that name, or null.
const at89_part *find_at89_part(const char *name);

class at89c5x : public virtual_chip {
 public:
  enum { MAX_FLASH = 20480 };

  // A fresh part: erased, unlocked, unpowered.
  explicit at89c5x(const at89_part &part);

  void update(const pin_drive *pins, uint64_t now_ns) override;
  uint64_t pulls_low(uint64_t now_ns) override;
  const char *pin_name(int pin) const override;
  const char *const *mode_names(int *count) const override;
  chip_state state() const override;

  // The memories, for tests.
  const at89_part &part() const { return *part_; }
  uint8_t code(unsigned address) const { return codes()[address]; }
  void set_code(unsigned address, uint8_t value) {
    codes()[address] = value;
    stored(&codes()[address], 1);
  }
  bool lock_bit(int n) const { return (locks() >> (n - 1)) & 1; }  // programmed
  void set_lock_bit(int n) {
    locks() = (uint8_t)(locks() | 1 << (n - 1));
    stored(&locks(), 1);
  }
  bool busy(uint64_t now_ns);

 private:
  enum mode_kind {
    NO_MODE,
    READ_CODE,
    READ_SIGNATURE,
    WRITE_CODE,
    WRITE_LB1,
    WRITE_LB2,
    WRITE_LB3,
    CHIP_ERASE
  };
  enum fault {
    F_NO_WRITE_MODE,
    F_BUSY,
    F_NOT_ENABLED,
    F_LOGIC_LEVEL_VPP,
    F_VPP_SETUP,
    F_CHANGED,
    F_WIDTH,
    F_ERASE_WIDTH,
    F_VPP_HOLD,
    F_NON_BLANK,
    F_ABORTED,
    F_LONG_PULSE,
    F_ABS_MAX,
    F_KINDS
  };
  struct inputs {
    bool powered;
    bool prog_mode;  // RST high, PSEN low, clock on XTAL1/XTAL2
    bool prog;       // ALE/PROG level
    bool enabled;    // EA/VPP at this part's program enable level
    bool vpp_logic;  // EA/VPP at logic high
    bool ea_high;    // EA/VPP reads high (logic or 12 V)
    float vpp_volts;
    mode_kind mode;
    unsigned address;
    uint8_t data;
  };

  memory_layout layout() override;
  void taken(void) override;
  inputs sample(const pin_drive *pins) const;
  void check_damage(const pin_drive *pins);
  void advance(uint64_t now_ns);
  void on_prog_low(const inputs &in, uint64_t now_ns);
  void on_prog_high(const inputs &in, uint64_t now_ns);
  // A write's pulse of that width, beyond tGLGH's maximum.
  void long_pulse(const char *what, uint64_t width);
  void start_write(uint64_t now_ns);
  void finish_write();
  void abort_write(const char *why);
  // A report of a fault, naming its datasheet rule, made during op_.
  void say(event_kind kind, fault f, const char *fmt, ...)
      __attribute__((format(printf, 4, 5)));
  uint8_t output() const;

  // The memories, the code bytes of the part's size, then the lock bits;
  // while a chip file keeps them, every change is written to it at once.
  uint8_t *codes() { return own_; }
  const uint8_t *codes() const { return own_; }
  uint8_t &locks() { return codes()[part_->flash_bytes]; }
  uint8_t locks() const { return codes()[part_->flash_bytes]; }
  size_t memory_bytes() const { return part_->flash_bytes + 1; }

  const at89_part *part_;
  uint8_t own_[MAX_FLASH + 1];

  inputs in_;
  inputs sampled_;          // sample() of seen_
  uint64_t enabled_since_;  // program enable level reached at
  uint64_t over_limit_;     // pins beyond their rating: bit p - 1
  // The pins as last sampled, and what they gave: unchanged pins need no
  // second look.
  pin_drive seen_[SOCKET_PINS + 1];
  bool seen_valid_ = false;

  // The PROG pulse in progress: what it started with.
  bool pulse_;
  bool pulse_spoiled_;
  uint64_t pulse_start_;
  pulse_mark pulse_mark_;
  inputs pulse_in_;

  // The self-timed write cycle after a good pulse.
  bool cycle_;
  bool cycle_held_;  // EA/VPP stayed for tGHSL after PROG rose
  uint64_t cycle_hold_end_;
  uint64_t cycle_end_;
  inputs cycle_in_;
};

// The parts of this model, for the catalogue.
extern const chip_model at89c5x_model;

}  // namespace sim

#endif
