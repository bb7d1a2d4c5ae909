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

float __subsf3(float a, float b) {
  uint32_t bits;
  memcpy(&bits, &b, sizeof bits);
  bits ^= UINT32_C(1) << 31;
  memcpy(&b, &bits, sizeof b);
  return __addsf3(a, b);
}

double __subdf3(double a, double b) {
  uint64_t bits;
  memcpy(&bits, &b, sizeof bits);
  bits ^= UINT64_C(1) << 63;
  memcpy(&b, &bits, sizeof b);
  return __adddf3(a, b);
}
