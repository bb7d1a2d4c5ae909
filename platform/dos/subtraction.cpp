// Floating-point subtraction for GCC's soft-float code: a - b is a + (-b),
// exactly so in IEEE arithmetic rounding to nearest (the zeros' signs,
// infinities and NaNs come out alike), and the negation is a flip of the
// sign bit. Soft-fp's own subtraction is a second copy of its adder, some
// 3 KB that the 16-bit code segment has no room for.
#include <stdint.h>
#include <string.h>

extern "C" {
float __addsf3(float a, float b);
double __adddf3(double a, double b);
float __subsf3(float a, float b);
double __subdf3(double a, double b);
}

// Bits: the unsigned integer of the float's width; its top bit is the sign.
template <typename Float, typename Bits>
static Float add_negated(Float a, Float b, Float (*add)(Float, Float)) {
  Bits bits;
  memcpy(&bits, &b, sizeof bits);
  bits ^= (Bits)1 << (sizeof bits * 8 - 1);
  memcpy(&b, &bits, sizeof b);
  return add(a, b);
}

float __subsf3(float a, float b) {
  return add_negated<float, uint32_t>(a, b, __addsf3);
}

double __subdf3(double a, double b) {
  return add_negated<double, uint64_t>(a, b, __adddf3);
}
