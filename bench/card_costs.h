// What the card's primitives cost in port accesses, as the hardware layer
// makes them: a register write or read is one access of the id port and one
// of the data port. The chip benchmarks build each command's sequence from
// these, apart from the program, to see what the program adds.
#ifndef BENCH_CARD_COSTS_H
#define BENCH_CARD_COSTS_H

namespace cost {

const long REG = 2;            // wr(id, value) or rd(id)
const long PIN = REG;          // wr_pin, wr_vop_pin, wr_vhh_pin, wr_vhh_c_pin
const long RD_PIN = 2 * REG;   // the pin's output to 1, then its register read
const long VCC_PIN = 2 * REG;  // wr_vcc_pin writes both Vcc switch registers
const long LEVEL = REG;        // set_vcc, set_vhh
const long INIT_H = 22 * REG;  // every switch, output and the Vcc level
// Logic output to 1, the Vhh and Vop switches off, then other_en.
const long GND_20 = 3 * PIN + REG;
const long VCC_40 = 2 * PIN + VCC_PIN;  // logic 1, Vhh off, Vcc on
const long SELECT_F_OSC = REG;
// Logic 1 on pins 18 and 19, their Vhh and Vop switches off, then other_en.
const long OSC_18_19 = 6 * PIN + REG;
const long POLL = RD_PIN;  // one reading of a chip's ready line

// Microseconds an access lasts on the card's ISA bus.
const long ACCESS_US = 1;

// The ready polls a self-timed write takes at the fewest: the chip is busy
// for busy_us from the access that starts the write, before_poll accesses
// follow that one, and each poll reads the ready line with its last access.
// At least one poll is always made.
constexpr long forced_polls(long busy_us, long before_poll) {
  long left = busy_us - before_poll * ACCESS_US;
  long per_poll = POLL * ACCESS_US;
  return left <= 0 ? 1 : (left + per_poll - 1) / per_poll;
}

}  // namespace cost

#endif
