// A virtual AT90S8515 (DIP-40) in the socket, its pin 1 in socket pin 1,
// modelled after the parallel (high-voltage) programming mode of its
// datasheet: Vcc on pin 40 and ground on pin 20, RESET and BS low, then
// 11.5 to 12.5 V on RESET; loads on the rising edges of XTAL1 as XA1, XA0
// and BS select; self-timed byte writes reported on RDY/BSY; DATA driven
// only while OE is low. What the datasheet does not allow changes no memory
// and is reported as a protocol error; what would harm the part is reported
// as damage.
#ifndef SIM_AT90S8515_H
#define SIM_AT90S8515_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "sim/card.h"
#include "sim/chip_model.h"
#include "sim/events.h"
#include "sim/pulse_cause.h"
#include "sim/virtual_chip.h"

namespace sim {

class at90s8515 : public virtual_chip {
 public:
  enum { FLASH_BYTES = 8192, EEPROM_BYTES = 512, FLASH_WORDS = 4096 };
  // Fuse byte: 0 = programmed. Lock byte in the layout of its write.
  enum { FUSE_SPIEN = 0x20, FUSE_FSTRT = 0x01, LOCK_1 = 0x02, LOCK_2 = 0x04 };
  // Factory state: arrays erased, SPIEN programmed, FSTRT unprogrammed, no
  // lock.
  enum { FACTORY_FUSES = 0xFF & ~FUSE_SPIEN, FACTORY_LOCK = 0xFF };

  // The chip's non-volatile contents, as the chip file keeps them.
  struct memories {
    uint8_t flash[FLASH_BYTES];  // word w: byte 2w low, byte 2w + 1 high
    uint8_t eeprom[EEPROM_BYTES];
    uint8_t fuses;
    uint8_t lock;
  };

  // Unpowered, with the factory memories. never_ready makes a faulty
  // part: once a write has begun its RDY/BSY stays low and the write never
  // completes.
  explicit at90s8515(bool never_ready = false);

  void update(const pin_drive *pins, uint64_t now_ns) override;
  uint64_t pulls_low(uint64_t now_ns) override;
  const char *pin_name(int pin) const override;
  const char *const *mode_names(int *count) const override;
  chip_state state() const override;

  // The chip's own; while a chip file keeps them, every change the chip
  // makes is written to it at once.
  memories &mem() { return own_; }
  const memories &mem() const { return own_; }
  bool programming() const { return mode_ == PROGRAMMING; }

 private:
  enum chip_mode { OFF, IN_RESET, STARTING, RUNNING, PROGRAMMING };
  enum reset_level { RESET_LOW, RESET_LOGIC, RESET_VPP, RESET_OVER };
  enum load_target {
    NO_LOAD,
    L_COMMAND,
    L_ADDR_LOW,
    L_ADDR_HIGH,
    L_DATA_LOW,
    L_DATA_HIGH
  };
  enum pending_kind { NO_WRITE, W_FLASH, W_EEPROM, W_LOCK };
  enum pulse_kind { NO_PULSE, P_BYTE, P_FUSE, P_ERASE };

  memory_layout layout() override;
  // Reports, each naming the datasheet rule, made during op_.
  void protocol(const char *rule, const char *fmt, ...)
      __attribute__((format(printf, 3, 4)));
  void report(event_kind kind, const char *rule, const char *fmt, ...);
  void damage(const char *rule, const char *fmt, ...)
      __attribute__((format(printf, 3, 4)));
  void settle(uint64_t now);
  void check_electrics(const pin_drive *pins);
  void power(bool on, uint64_t now);
  void reset_pin(reset_level level, uint64_t now);
  void enter_programming(uint64_t now);
  void leave_programming(chip_mode next);
  void input_changed(int pin, uint64_t now);
  void xtal1_rise(uint64_t now);
  void xtal1_fall(uint64_t now);
  struct write_command;
  static const write_command kWrites[];
  static const char *write_name(int command);
  void wr_fall(uint64_t now);
  struct byte_write;
  static const byte_write kFlashWrite, kEepromWrite;
  void start_byte_write(const byte_write &w, load_target data, int index,
                        int value);
  void start_flash_write(void);
  void start_eeprom_write(void);
  void start_lock_write(void);
  void start_fuse_write(void);
  void start_erase(void);
  void wr_rise(uint64_t now);
  struct long_pulse_text;
  static const long_pulse_text kLongFuse, kLongErase;
  void long_pulse(const long_pulse_text &t, uint64_t width);
  void oe_fall(uint64_t now);
  int output_byte(const char **why) const;
  int data_bus() const;
  bool have_address() const;
  int address() const;
  bool settled(int pin, uint64_t now) const;
  void invalidate(load_target t);
  bool locked() const { return !(mem().lock & LOCK_1); }
  bool verify_locked() const { return locked() && !(mem().lock & LOCK_2); }

  memories own_;

  // What the card puts on the chip's pins.
  bool level_[SOCKET_PINS + 1];
  uint64_t changed_at_[SOCKET_PINS + 1];
  bool foreign_[SOCKET_PINS + 1];
  bool over_[SOCKET_PINS + 1];
  // The pins as check_electrics last saw them: unchanged pins need no look.
  pin_drive checked_[SOCKET_PINS + 1];
  bool checked_valid_ = false;
  bool osc_reported_;

  chip_mode mode_;
  reset_level reset_;
  uint64_t powered_at_;
  uint64_t reset_low_at_;
  uint64_t reset_rose_at_;
  uint64_t vpp_at_;
  bool entry_ok_;

  // Latches of the programming interface.
  int command_;
  int addr_low_, addr_high_, data_low_, data_high_;
  bool have_[L_DATA_HIGH + 1];
  load_target last_load_;
  uint64_t xtal1_rose_at_, xtal1_fell_at_;
  uint64_t oe_fell_at_;

  // The write under way.
  pulse_kind pulse_;
  uint64_t wr_fell_at_;
  pulse_mark wr_fell_mark_;
  pending_kind pending_;
  int pending_index_;
  uint8_t pending_value_;
  uint64_t busy_until_;
};

// The chips of this model, for the catalogue: at90s8515 and a faulty
// at90s8515-stuck.
extern const chip_model at90s8515_model;

}  // namespace sim

#endif
