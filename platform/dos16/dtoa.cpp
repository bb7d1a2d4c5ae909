// The digits newlib's printf of %f, %e and %g formats, by newlib's own
// interface for them (_dtoa_r, after David Gay's dtoa, modes 2 and 3 the
// ones printf asks for). newlib's _dtoa_r and the big-number arithmetic
// it brings take some 12 KB of the 64 KB code segment, more than the
// programs can spare, for speed that printing a few timing lines does not
// need; none of the libraries here does it smaller. float_digits gives the
// same digits by the plain method. The link takes this _dtoa_r before
// newlib's (cmake/dos16).
#include <assert.h>
#include <reent.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "platform/dos16/float_digits.h"

// Digits of printf's usual precisions fit here; a longer run of zeros,
// as a %.900f asks for, takes a block of the heap as newlib's does, which
// the next call frees.
static char digits[FLOAT_DIGITS_MAX];
static char *last;

extern "C" char *_dtoa_r(struct _reent *ptr, double d, int mode, int ndigits,
                         int *decpt, int *sign, char **rve) {
  uint64_t bits;
  memcpy(&bits, &d, sizeof bits);
  *sign = (int)(bits >> 63);
  bits &= ~(1ULL << 63);
  memcpy(&d, &bits, sizeof d);
  if (last)
    _free_r(ptr, last);
  last = 0;
  int n;
  if ((bits >> 52) == 0x7FF) {
    const char *text = bits << 12 ? "NaN" : "Infinity";
    n = (int)strlen(text);
    memcpy(digits, text, (size_t)n);
    *decpt = 9999;
  } else {
    n = float_digits(d, mode, ndigits, decpt, digits);
  }
  // printf writes the zeros the digits leave off after them: up to ndigits
  // places after the point, and the places before it.
  size_t size = (size_t)n + 1 + (size_t)(ndigits > 0 ? ndigits : 0) +
                (size_t)(*decpt > 0 ? *decpt : 0);
  char *out = digits;
  if (size > sizeof digits) {
    out = last = (char *)_malloc_r(ptr, size);
    assert(out);
    memcpy(out, digits, (size_t)n);
  }
  out[n] = 0;
  if (rve)
    *rve = out + n;
  return out;
}
