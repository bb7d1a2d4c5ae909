// Supply levels, the idle state of the card, card detection and the LED.
#include "all03/all03.h"
#include "platform/platform.h"

// Volts per level code step of each supply.
static const double VOP_STEP = 0.1;
static const double VHH_STEP = 0.06;
static const double VCC_STEP = 0.04;

// The codes are those of an x87 unit dividing at its 64-bit mantissa: its
// quotient never comes near enough a whole number to round to it, so they
// are the exact quotients truncated toward zero. Every float from 2^-34 up,
// 0.6 and every step are whole multiples of 2^-57 V; counted in that unit,
// the sums and the steps are exact 64-bit integers below 64 V. Not every
// target has a floating-point format wider than double, nor a 64-bit
// integer division: the quotient in double comes within one of the exact
// one, and the exact remainder settles it.
static const double UNITS_PER_VOLT = 0x1p57;

static int64_t units(double volts) { return (int64_t)(volts * UNITS_PER_VOLT); }

static int truncated_quotient(int64_t sum, double step, double in_double) {
  int64_t unit = units(step);
  int64_t size = sum < 0 ? -sum : sum;
  int q = (int)(in_double < 0 ? -in_double : in_double);
  int64_t r = size - q * unit;
  q += (r >= unit) - (r < 0);
  return sum < 0 ? -q : q;
}

int level_code_rounded(float volts, double step) {
  float sum = (float)((double)volts + 0.6);
  return truncated_quotient(units(sum), step, sum / step) & 0xFF;
}

int level_code_extended(float volts, double step) {
  int64_t sum = units(volts) + units(0.6);
  double in_double = ((double)volts + 0.6) / step;
  return (int16_t)truncated_quotient(sum, step, in_double) & 0xFF;
}

// The code as the target's floating point computes it.
static int level_code(float volts, double step) {
  return plat_level_sum() == PLAT_SUM_EXTENDED
             ? level_code_extended(volts, step)
             : level_code_rounded(volts, step);
}

static void set_level(int id, float volts, double step) {
  wr_reg(id, level_code(volts, step));
}

void set_vop(float volts) { set_level(ID_VOP, volts, VOP_STEP); }
void set_vhh(float volts) { set_level(ID_VHH, volts, VHH_STEP); }
void set_vcc(float volts) { set_level(ID_VCC, volts, VCC_STEP); }

// The registers that init_h clears, in its order: the Vop, Vhh and Vhh-c
// switches open before the Vcc switches, every switch is open before the
// logic outputs drop, and the Vcc level is lowered last (after these).
struct register_run {
  uint8_t first;
  uint8_t count;
};

static const struct register_run idle_order[] = {
    {ID_VOP_EN, 5},   {ID_VHH_EN, 5}, {ID_VHH_EN_C, 2}, {ID_VCC_EN, 2},
    {ID_OTHER_EN, 1}, {ID_TTL, 5},    {ID_F7, 1},
};

// The socket goes dead.
void init_h(void) {
  derive_ports();
  for (unsigned r = 0; r < sizeof idle_order / sizeof idle_order[0]; r++)
    for (int i = 0; i < idle_order[r].count; i++)
      wr_reg(idle_order[r].first + i, 0);
  set_vcc(0.0f);
}

// With every output low and no supply on any pin, a card reads 0 from the
// pin registers and 0xFF from every control register.
int test_base_address(void) {
  int id, pins = 0x00, control = 0xFF;
  init_h();
  for (id = ID_TTL; id <= ID_VHH_EN_C + 1; id++) {
    int v = rd(id);
    if (id < ID_VOP)
      pins |= v;
    else
      control &= v;
  }
  return (pins == 0x00 && control == 0xFF) ? 0 : 1;
}

void wr_led_good(int on) { wr_reg_bits(ID_F7, ID_F7_LED, on); }
