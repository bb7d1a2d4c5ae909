// The decimal digits of a double, as printf's %f, %e and %g need them,
// for the 16-bit build's C library (platform/dos16/dtoa.cpp).
#ifndef PLATFORM_DOS16_FLOAT_DIGITS_H
#define PLATFORM_DOS16_FLOAT_DIGITS_H

// The most digits a double's exact decimal value has (the smallest
// subnormal has 751 after its leading zeros), with room to spare.
enum { FLOAT_DIGITS_MAX = 800 };

// The digits of the finite double d >= 0 rounded, half to even, on its
// exact value: mode 3 through ndigits places after the decimal point
// (ndigits may be negative), any other mode to ndigits significant digits
// (at least one). Trailing zeros are left off. Writes them to digits
// (FLOAT_DIGITS_MAX bytes, not terminated) and returns how many; *decpt is
// where the decimal point goes: 1 for "d.ddd", 0 for ".ddd", -1 for
// ".0ddd". Zero gives "0" and 1; a value that rounds to zero in mode 3
// gives no digits and -ndigits.
int float_digits(double d, int mode, int ndigits, int *decpt, char *digits);

#endif
