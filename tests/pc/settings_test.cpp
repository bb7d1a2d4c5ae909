// The virtual machine's settings from the environment.
#include "pc/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::map<std::string, std::string> g_env;

const char *fake_getenv(const char *name) {
  auto it = g_env.find(name);
  return it == g_env.end() ? nullptr : it->second.c_str();
}

bool parse(const std::map<std::string, std::string> &env, pc::settings *cfg,
           std::string *error, const char *program = "tests") {
  g_env = env;
  char text[512] = "";
  bool ok = pc::parse_settings(program, fake_getenv, cfg, text, sizeof text);
  *error = text;
  return ok;
}

TEST(Settings, Defaults) {
  pc::settings cfg;
  std::string error;
  ASSERT_TRUE(parse({}, &cfg, &error));
  EXPECT_EQ(cfg.card, pc::CARD_VIRTUAL);
  EXPECT_EQ(cfg.card_base, 0x2E0);
  EXPECT_EQ(cfg.trace, nullptr);
  EXPECT_FALSE(cfg.virtual_clock);
  EXPECT_STREQ(cfg.chip, "none");
  EXPECT_EQ(cfg.chip_file, nullptr);
}

TEST(Settings, EachProgramFindsItsOwnChip) {
  const std::pair<const char *, const char *> programs[] = {
      {"avrprog", "at90s8515"}, {"mcsprog", "at89c52"}, {"dosmachine", "none"}};
  for (const auto &p : programs) {
    pc::settings cfg;
    std::string error;
    ASSERT_TRUE(parse({}, &cfg, &error, p.first));
    EXPECT_STREQ(cfg.chip, p.second) << p.first;
    ASSERT_TRUE(parse({{"ALL03_CHIP", "none"}}, &cfg, &error, p.first));
    EXPECT_STREQ(cfg.chip, "none") << p.first;
  }
}

TEST(Settings, UnderstoodValues) {
  pc::settings cfg;
  std::string error;
  ASSERT_TRUE(parse({{"ALL03_CARD", "none"},
                     {"ALL03_CARD_BASE", "300"},
                     {"ALL03_TRACE", "t.txt"},
                     {"ALL03_CLOCK", "virtual"},
                     {"ALL03_CHIP", "none"},
                     {"ALL03_CHIP_FILE", "chip.bin"}},
                    &cfg, &error));
  EXPECT_EQ(cfg.card, pc::CARD_NONE);
  EXPECT_EQ(cfg.card_base, 0x300);
  EXPECT_STREQ(cfg.trace, "t.txt");
  EXPECT_TRUE(cfg.virtual_clock);
  EXPECT_STREQ(cfg.chip_file, "chip.bin");
  ASSERT_TRUE(parse({{"ALL03_CARD_BASE", "2E0"}, {"ALL03_CARD", "ports"}}, &cfg,
                    &error));
  EXPECT_EQ(cfg.card_base, 0x2E0);
  EXPECT_EQ(cfg.card, pc::CARD_PORTS);
  ASSERT_TRUE(parse({{"ALL03_CARD_BASE", "0x300"}}, &cfg, &error));
  EXPECT_EQ(cfg.card_base, 0x300);
}

TEST(Settings, RefusedValuesNameTheirVariable) {
  const std::pair<const char *, const char *> bad[] = {
      {"ALL03_CARD", "real"},      {"ALL03_CARD", ""},
      {"ALL03_CARD_BASE", "xyz"},  {"ALL03_CARD_BASE", "10000"},
      {"ALL03_CARD_BASE", ""},     {"ALL03_CARD_BASE", "-1"},
      {"ALL03_CARD_BASE", "2e0 "}, {"ALL03_CARD_BASE", "\t2e0"},
      {"ALL03_CARD_BASE", "+2e0"}, {"ALL03_CARD_BASE", "0x"},
      {"ALL03_CARD_BASE", "20"},   {"ALL03_CARD_BASE", "ff"},
      {"ALL03_CARD_BASE", "fffe"}, {"ALL03_CARD_BASE", "FFFF"},
      {"ALL03_CLOCK", "fast"},     {"ALL03_CHIP", "at99x"},
      {"ALL03_TRACE", ""},         {"ALL03_CHIP_FILE", ""},
  };
  for (const auto &b : bad) {
    pc::settings cfg;
    std::string error;
    EXPECT_FALSE(parse({{b.first, b.second}}, &cfg, &error))
        << b.first << "=" << b.second;
    EXPECT_NE(error.find(b.first), std::string::npos) << error;
  }
}

// The virtual card sits only where the programs' -b would take its base:
// its ports, base to base + 2, above the PC's own and below 10000h.
TEST(Settings, CardBaseWhereTheProgramsWouldTakeIt) {
  const struct {
    const char *value;
    int base;           // taken, or -1
    const char *error;  // else why
  } cases[] = {
      {"100", 0x100, nullptr},
      {"fffd", 0xFFFD, nullptr},
      {"20", -1,
       "ALL03_CARD_BASE=20: refused, ports below 0100 are the PC's own"},
      {"0xff", -1,
       "ALL03_CARD_BASE=0xff: refused, ports below 0100 are the "
       "PC's own"},
      {"fffe", -1, "ALL03_CARD_BASE=fffe: refused, its ports would pass ffff"},
  };
  for (const auto &c : cases) {
    pc::settings cfg;
    std::string error;
    bool taken = parse({{"ALL03_CARD_BASE", c.value}}, &cfg, &error);
    EXPECT_EQ(taken, c.base >= 0) << c.value;
    if (taken)
      EXPECT_EQ(cfg.card_base, c.base) << c.value;
    else
      EXPECT_EQ(error, c.error);
  }
}

TEST(Settings, FaultsPutIn) {
  pc::settings cfg;
  std::string error;
  ASSERT_TRUE(parse({}, &cfg, &error));
  EXPECT_FALSE(cfg.fault.busy);
  EXPECT_EQ(cfg.fault.stuck_low | cfg.fault.stuck_high, 0u);
  EXPECT_EQ(cfg.fault.bad_cell, -1);
  EXPECT_EQ(cfg.fault.flaky_after, -1);
  ASSERT_TRUE(parse({{"ALL03_FAULT",
                      "busy,stuck-low:1,stuck-high:40,bad-cell:0x1f,"
                      "flaky-card:300,stuck-low:12"}},
                    &cfg, &error, "avrprog"))
      << error;
  EXPECT_TRUE(cfg.fault.busy);
  EXPECT_EQ(cfg.fault.stuck_low, (1ull << 0) | (1ull << 11));
  EXPECT_EQ(cfg.fault.stuck_high, 1ull << 39);
  EXPECT_EQ(cfg.fault.bad_cell, 0x1f);
  EXPECT_EQ(cfg.fault.flaky_after, 300);
  for (const char *bad :
       {"", "slow", "busy,", ",busy", "stuck-low", "stuck-low:0",
        "stuck-low:41", "stuck-high:x", "bad-cell:-1", "flaky-card", "busy:1",
        "stuck-low:3,stuck-high:3", "stuck-low: 5", "stuck-low:+5",
        "bad-cell:0x", "bad-cell:0x1g", "flaky-card:9999999999",
        "stuck-low:5 "}) {
    EXPECT_FALSE(parse({{"ALL03_FAULT", bad}}, &cfg, &error, "avrprog")) << bad;
    EXPECT_NE(error.find("ALL03_FAULT"), std::string::npos) << error;
  }
}

// A fault that could never act is refused: a cell past the chip's flash,
// a chip's fault with no chip, any fault without the virtual card.
TEST(Settings, FaultsThatCouldNeverActAreRefused) {
  const struct {
    std::map<std::string, std::string> env;
    const char *program, *message;
  } cases[] = {
      {{{"ALL03_FAULT", "bad-cell:8192"}},
       "avrprog",
       "bad-cell:8192...: outside the at90s8515's flash, which holds bytes "
       "0 to 8191 (0x1fff)"},
      {{{"ALL03_FAULT", "bad-cell:0x1000"}, {"ALL03_CHIP", "at89c51"}},
       "mcsprog",
       "outside the at89c51's flash"},
      {{{"ALL03_FAULT", "bad-cell:20480"}, {"ALL03_CHIP", "at89c55"}},
       "mcsprog",
       "outside the at89c55's flash"},
      {{{"ALL03_FAULT", "busy"}, {"ALL03_CHIP", "none"}},
       "avrprog",
       "no chip in the socket (ALL03_CHIP=none)"},
      {{{"ALL03_FAULT", "bad-cell:1"}, {"ALL03_CHIP", "none"}},
       "mcsprog",
       "no chip in the socket"},
      {{{"ALL03_FAULT", "stuck-low:3"}, {"ALL03_CARD", "none"}},
       "avrprog",
       "the virtual card (ALL03_CARD=virtual) only"},
      {{{"ALL03_FAULT", "flaky-card:9"}, {"ALL03_CARD", "ports"}},
       "avrprog",
       "the virtual card (ALL03_CARD=virtual) only"},
  };
  for (const auto &c : cases) {
    pc::settings cfg;
    std::string error;
    EXPECT_FALSE(parse(c.env, &cfg, &error, c.program)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(error.find("ALL03_FAULT"), 0u) << error;
  }
  // The last cell of each chip is its own.
  pc::settings cfg;
  std::string error;
  EXPECT_TRUE(
      parse({{"ALL03_FAULT", "bad-cell:0x1fff"}}, &cfg, &error, "avrprog"))
      << error;
  EXPECT_TRUE(
      parse({{"ALL03_FAULT", "bad-cell:20479"}, {"ALL03_CHIP", "at89c55"}},
            &cfg, &error, "mcsprog"))
      << error;
}

}  // namespace
