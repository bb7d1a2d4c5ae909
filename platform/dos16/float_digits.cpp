// The digits of a double from its exact value: d = m * 2^e with m and e
// integers, so d * 10^-e = m * 5^-e for e < 0, a whole number whose
// decimal digits are those of d; for e >= 0, m * 2^e is d itself. Each is
// built in a big number of 16-bit words by small multiplications, turned
// into decimal digits four at a time, and rounded on the digits, half to
// even as the host's printf rounds. Every step is a 32-bit product or
// quotient of two 16-bit halves, as the 16-bit build's code has them
// without any helper routine of a C run time. It is the plain method, not
// a fast one: the smallest subnormal takes some 50 000 word operations.
#include "platform/dos16/float_digits.h"

#include <stdint.h>
#include <string.h>

// m * 5^1074, the largest number formed: 53 + 2494 bits.
enum { BIG_WORDS = 160 };

static uint16_t big[BIG_WORDS];
static unsigned big_len;
static char exact[FLOAT_DIGITS_MAX];

static void big_mul(uint32_t k) {
  uint32_t carry = 0;
  for (unsigned i = 0; i < big_len; i++) {
    uint32_t t = big[i] * k + carry;
    big[i] = (uint16_t)t;
    carry = t >> 16;
  }
  if (carry)
    big[big_len++] = (uint16_t)carry;
}

// big *= k^n, in factors that fit 16 bits.
static void big_mul_power(uint32_t k, unsigned n) {
  while (n) {
    uint32_t f = 1;
    for (; n && f * k <= 0xFFFF; n--)
      f *= k;
    big_mul(f);
  }
}

// The decimal digits of big, most significant first; big ends as 0.
static const char *big_digits(unsigned *n) {
  char *end = exact + FLOAT_DIGITS_MAX, *p = end;
  while (big_len) {
    uint32_t rem = 0;
    for (unsigned i = big_len; i-- > 0;) {
      uint32_t t = rem << 16 | big[i];
      big[i] = (uint16_t)(t / 10000);
      rem = t % 10000;
    }
    while (big_len && big[big_len - 1] == 0)
      big_len--;
    for (int j = 0; j < 4; j++, rem /= 10)
      *--p = (char)('0' + rem % 10);
  }
  while (*p == '0')
    p++;
  *n = (unsigned)(end - p);
  return p;
}

int float_digits(double d, int mode, int ndigits, int *decpt, char *digits) {
  uint64_t bits;
  memcpy(&bits, &d, sizeof bits);
  int exponent = (int)(bits >> 52) & 0x7FF;
  uint64_t m = bits & ((1ULL << 52) - 1);
  if (exponent == 0 && m == 0) {
    digits[0] = '0';
    *decpt = 1;
    return 1;
  }
  int e = exponent ? exponent - 1075 : -1074;
  if (exponent)
    m |= 1ULL << 52;
  big_len = 0;
  for (; m; m >>= 16)
    big[big_len++] = (uint16_t)m;
  if (e >= 0)
    big_mul_power(2, (unsigned)e);
  else
    big_mul_power(5, (unsigned)-e);
  unsigned len;
  const char *all = big_digits(&len);
  int point = (int)len + (e < 0 ? e : 0);

  int keep = mode == 3 ? point + ndigits : ndigits < 1 ? 1 : ndigits;
  if (keep < 0) {
    *decpt = -ndigits;
    return 0;
  }
  int n = keep < (int)len ? keep : (int)len;
  memcpy(digits, all, (size_t)n);
  int up = 0;
  if (keep < (int)len && all[keep] >= '5') {
    // Above half, or just half and the last digit kept odd.
    up = all[keep] > '5' || (keep > 0 && (all[keep - 1] - '0') % 2);
    for (unsigned i = (unsigned)keep + 1; i < len && !up; i++)
      up = all[i] != '0';
  }
  if (up) {
    while (n > 0 && digits[n - 1] == '9')
      n--;
    if (n == 0) {  // all nines, or none kept: the next power of ten
      digits[n++] = '1';
      point++;
    } else {
      digits[n - 1]++;
    }
  } else if (n == 0) {
    point = -ndigits;
  }
  while (n > 0 && digits[n - 1] == '0')
    n--;
  *decpt = point;
  return n;
}
