// The virtual ALL03 card: an id port at its base and a data port at
// base + 2, the control registers 0xE0-0xF7 behind them, and the 40-pin
// socket they drive. Nothing written can be read back; ids 0xE0-0xE4 read
// the pin levels and every other id reads 0xFF, as on the real card.
#ifndef SIM_CARD_H
#define SIM_CARD_H

#include <stddef.h>
#include <stdint.h>

namespace sim {

enum { SOCKET_PINS = 40 };

// What the card puts on one socket pin.
struct pin_drive {
  bool logic;   // logic output: 1 is a pull-up, 0 drives the pin low
  bool vcc;     // Vcc switch closed
  bool vop;     // Vop switch closed
  bool vhh;     // Vhh switch closed
  bool vhh_c;   // Vhh-c switch closed
  bool vop24;   // vop24 path (pins 7 and 25)
  bool ground;  // tied to ground
  bool osc;     // the card's oscillator
  float volts;  // what an unloaded pin carries
  bool high;    // volts reads as a logic 1
};

// What a chip shows of itself to a waveform dump.
struct chip_state {
  int mode;          // an index into the chip's mode names
  bool busy;         // a self-timed write under way
  unsigned address;  // the address it has latched or sees
  unsigned data;     // the data it has latched or sees
  unsigned command;  // the command it has latched, where it takes one
};

// A chip in the socket. Pin arrays are indexed by pin number, 1 to 40.
class socket_device {
 public:
  virtual ~socket_device() {}
  // The card's drive changed; also called for the passing of time.
  virtual void update(const pin_drive *pins, uint64_t now_ns) = 0;
  // Pins the chip pulls low now: bit p - 1 for pin p.
  virtual uint64_t pulls_low(uint64_t now_ns) = 0;
  // Lets go of the file the chip's memories are kept in, if any: they are
  // in it already. False, with the message, when the file may not hold
  // them (sim/chip_file.h).
  virtual bool close_state(char *error, size_t size) {
    (void)error, (void)size;
    return true;
  }
  // The file the memories are kept in still holds them, at its name; false,
  // with the message, when it does not (once: the file is then let go).
  virtual bool check_state(char *error, size_t size) {
    (void)error, (void)size;
    return true;
  }
  // A start that failed once the file was taken: let go, and removed
  // again when this run made it.
  virtual void abandon_state(void) {}
  // The chip's name of a pin (1 to 40), as its datasheet gives it; empty
  // where the device does not say.
  virtual const char *pin_name(int pin) const;
  // The names of the modes that state() gives, and how many there are
  // (none where the device does not say).
  virtual const char *const *mode_names(int *count) const;
  virtual chip_state state() const;
  // Faults put in on purpose (pc/faults.h): a ready line that never
  // returns, a flash byte (by its address in the chip's flash) that stays
  // 0xFF (-1: none).
  virtual void set_faults(bool never_ready, long bad_cell);
};

class card {
 public:
  explicit card(uint16_t base = 0x2E0);

  void set_base(uint16_t base) { base_ = base; }
  uint16_t base() const { return base_; }
  // The card's clock; the platform sets it before each access.
  void set_time(uint64_t now_ns) { now_ = now_ns; }
  uint64_t time() const { return now_; }
  void plug(socket_device *device);
  // Pins stuck at a level whatever drives them (bit p - 1 for pin p).
  void set_stuck(uint64_t low, uint64_t high);
  socket_device *device() const { return device_; }

  void out(uint16_t port, uint8_t value);
  uint8_t in(uint16_t port);

  // State, for tests and the damage checks.
  uint8_t reg(int id) const { return regs_[id & 0xFF]; }
  const pin_drive &drive(int pin) const { return pins_[pin]; }
  float vcc_volts() const;
  float vhh_volts() const;
  float vop_volts() const;
  // The levels the pins read as now, the chip's pulls among them: bit
  // p - 1 for pin p.
  uint64_t levels();
  // Counts the changes of what the card puts on the pins.
  unsigned drive_changes() const { return drive_changes_; }
  // No supply, logic output high or oscillator on any pin.
  bool socket_dead() const;
  // One line per live pin, or "socket dead".
  void describe(char *text, size_t size) const;

 private:
  void write_reg(int id, uint8_t value);
  void recompute(int first, int last);  // pins first to last
  uint8_t read_pins(int bank);

  uint16_t base_;
  uint8_t selected_;
  uint8_t regs_[256];
  pin_drive pins_[SOCKET_PINS + 1];
  socket_device *device_;
  uint64_t now_;
  unsigned drive_changes_ = 0;
  uint64_t stuck_low_ = 0, stuck_high_ = 0;
};

}  // namespace sim

#endif
