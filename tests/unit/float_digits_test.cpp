// The 16-bit build's digits of a double against the host's printf, which
// rounds the exact value half to even: through so many places after the
// point (mode 3, as %f asks) and to so many significant digits (mode 2, as
// %e and %g ask), for the values the timing test prints, for ties, for the
// ends of the range and for doubles of every exponent.
#include "platform/dos16/float_digits.h"

#include <float.h>
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <random>
#include <string>

namespace {

struct digits {
  std::string text;
  int decpt;
  bool operator==(const digits &o) const {
    return text == o.text && decpt == o.decpt;
  }
};

std::ostream &operator<<(std::ostream &os, const digits &d) {
  return os << '"' << d.text << "\" point " << d.decpt;
}

digits ours(double v, int mode, int n) {
  static char buf[FLOAT_DIGITS_MAX];
  int decpt = 12345;
  int len = float_digits(v, mode, n, &decpt, buf);
  return {std::string(buf, (size_t)len), decpt};
}

digits trimmed(std::string all, int decpt, int zero_decpt) {
  size_t lead = all.find_first_not_of('0');
  if (lead == std::string::npos)
    return {"", zero_decpt};
  all = all.substr(lead);
  decpt -= (int)lead;
  all.erase(all.find_last_not_of('0') + 1);
  return {all, decpt};
}

// The host's "%.*f": its digits and where its point is.
digits host_fixed(double v, int places) {
  if (v == 0)
    return {"0", 1};
  std::string s(places + 400, '\0');
  s.resize((size_t)snprintf(&s[0], s.size(), "%.*f", places, v));
  size_t dot = s.find('.');
  std::string all = s;
  if (dot != std::string::npos)
    all.erase(dot, 1);
  return trimmed(all, (int)(dot == std::string::npos ? s.size() : dot),
                 -places);
}

// The host's "%.*e" with n significant digits.
digits host_exponent(double v, int n) {
  if (v == 0)
    return {"0", 1};
  char s[128];
  snprintf(s, sizeof s, "%.*e", n - 1, v);
  std::string t = s;
  size_t e = t.find('e');
  std::string mant = t.substr(0, e);
  mant.erase(std::remove(mant.begin(), mant.end(), '.'), mant.end());
  return trimmed(mant, atoi(t.c_str() + e + 1) + 1, 0);
}

void expect_as_host(double v) {
  for (int places : {0, 1, 2, 3, 6, 10, 17, 30})
    EXPECT_EQ(ours(v, 3, places), host_fixed(v, places))
        << "%." << places << "f of " << v;
  for (int n : {1, 2, 6, 15, 17, 25})
    EXPECT_EQ(ours(v, 2, n), host_exponent(v, n)) << n << " digits of " << v;
}

TEST(FloatDigits, TheTimingTestsValues) {
  const double kSecondsPerTick = 0.054945054945054944;
  for (int32_t t = 0; t < 3000; t++)
    expect_as_host(t * kSecondsPerTick);
  for (int32_t t : {1573039, 1573040, 2147483647, -5})
    expect_as_host(fabs(t * kSecondsPerTick));
  for (double e : {29.999, 30.0, 30.05, 30.049450549450548, 0.0, 1e-9})
    expect_as_host(fabs((e - 30.0) * 100 / 30.0));
}

TEST(FloatDigits, TiesGoToTheEvenDigit) {
  for (double v : {0.5, 1.5, 2.5, 0.125, 0.375, 0.0625, 1e23, 5e-324, 0.05,
                   0.25, 9.5, 99.5, 999.5, 0.9999999, 9.9999996,
                   0.00049999999999999, 0.0005, 0.0015, 1.0 / 3})
    expect_as_host(v);
}

TEST(FloatDigits, TheEndsOfTheRange) {
  for (double v :
       {DBL_MAX, DBL_MIN, DBL_MIN / 2, 4.9406564584124654e-324, DBL_EPSILON,
        1.0, 1e308, 1e-308, 123456789012345678.0, 9007199254740993.0})
    expect_as_host(v);
  EXPECT_EQ(ours(0.0, 3, 6), (digits{"0", 1}));
  EXPECT_EQ(ours(0.0004, 3, 3), (digits{"", -3}));
  EXPECT_EQ(ours(0.0006, 3, 3), (digits{"1", -2}));
}

TEST(FloatDigits, DoublesOfEveryExponent) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 4000; i++) {
    uint64_t bits = random() & ~(1ULL << 63);
    double v;
    memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v))
      continue;
    expect_as_host(v);
  }
}

}  // namespace
