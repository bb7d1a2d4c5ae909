// mcsprog's command line, examined from the last argument to the first:
// every option, the leftmost-wins cases and the arguments that are no
// option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all03/all03.h"
#include "frame/command_line.h"
#include "frame/program_start.h"
#include "mcsprog/mcsprog.h"
#include "tests/fake/fake_platform.h"
#include "tests/mcs/mcs_fixture.h"
#include "tests/util/screens.h"

namespace {

struct settings {
  int model;
  int range;
  int vpp;
  int long_pulse;
  std::string name;
  int base;
  int skip;
  int help;
};

const settings kStart = {2, 0x2000, 12, 0, "flash89.bin", 0x2E0, 0, 0};

settings with(settings s, void (*change)(settings &)) {
  change(s);
  return s;
}

struct option_case {
  std::vector<std::string> args;
  settings want;
};

settings parse(const std::vector<std::string> &args) {
  fake::reset();
  reset_card_state();
  mcstest::reset_module_state();
  std::vector<std::string> copy = args;
  std::vector<char *> argv = {(char *)"mcsprog"};
  for (std::string &a : copy)
    argv.push_back(&a[0]);
  struct run_options opt;
  read_program_options(&mcsprog, (int)argv.size(), argv.data(), &opt);
  return {micro_controller_model, max_flash_addr,
          programming_voltage,    long_delay,
          flash_file_name,        get_base_address(),
          opt.skip_speed_test,    opt.help};
}

std::string show(const std::vector<std::string> &args) {
  std::string s;
  for (const std::string &a : args)
    s += "'" + a + "' ";
  return s;
}

TEST(McsOptions, Table) {
  const option_case cases[] = {
      {{}, kStart},
      {{"-55"},
       with(kStart, [](settings &s) { s.model = 5, s.range = 0x3000; })},
      {{"-51"},
       with(kStart, [](settings &s) { s.model = 1, s.range = 0x1000; })},
      {{"-52"}, kStart},
      {{"-51", "-55"},
       with(kStart, [](settings &s) { s.model = 1, s.range = 0x1000; })},
      {{"-55", "-52"},
       with(kStart, [](settings &s) { s.model = 5, s.range = 0x3000; })},
      {{"-l", "-5v"},
       with(kStart, [](settings &s) { s.long_pulse = 1, s.vpp = 5; })},
      {{"-L"}, with(kStart, [](settings &s) { s.long_pulse = 1; })},
      {{"-5V"}, with(kStart, [](settings &s) { s.vpp = 5; })},
      {{"-5v", "-12v"}, with(kStart, [](settings &s) { s.vpp = 5; })},
      {{"-12V", "-5v"}, kStart},
      {{"-s"}, with(kStart, [](settings &s) { s.skip = 1; })},
      {{"-S"}, with(kStart, [](settings &s) { s.skip = 1; })},
      {{"a.bin", "b.bin"}, with(kStart, [](settings &s) { s.name = "a.bin"; })},
      {{"-b300", "-B2e0"}, with(kStart, [](settings &s) { s.base = 0x300; })},
      {{"-b12345"}, with(kStart, [](settings &s) { s.base = 0x2345; })},
      {{"-b0x300"}, with(kStart, [](settings &s) { s.base = 0x300; })},
      {{"-B 2a0"}, with(kStart, [](settings &s) { s.base = 0x2A0; })},
      // No hexadecimal number after -b: the base address stays.
      {{"-b"}, kStart},
      {{"-Bxyz"}, kStart},
      // The help option: what lies to its left is never looked at.
      {{"-s", "-h"}, with(kStart, [](settings &s) { s.help = 1; })},
      {{"-h", "-s"}, with(kStart, [](settings &s) { s.help = 1, s.skip = 1; })},
      {{"-55", "-H"}, with(kStart, [](settings &s) { s.help = 1; })},
      {{"-H", "-55"},
       with(kStart,
            [](settings &s) { s.help = 1, s.model = 5, s.range = 0x3000; })},
  };
  for (const option_case &c : cases) {
    settings got = parse(c.args);
    EXPECT_EQ(got.model, c.want.model) << show(c.args);
    EXPECT_EQ(got.range, c.want.range) << show(c.args);
    EXPECT_EQ(got.vpp, c.want.vpp) << show(c.args);
    EXPECT_EQ(got.long_pulse, c.want.long_pulse) << show(c.args);
    EXPECT_EQ(got.name, c.want.name) << show(c.args);
    EXPECT_EQ(got.base, c.want.base) << show(c.args);
    EXPECT_EQ(got.skip, c.want.skip) << show(c.args);
    EXPECT_EQ(got.help, c.want.help) << show(c.args);
  }
}

TEST(McsOptions, ArgumentsThatAreNoOptionBecomeTheFileName) {
  for (const char *arg : {"-5", "-12", "-53", "-l2", "-x", "-H2", "-51v",
                          "-5v5", "-S1", "-", "-12", "--55", "-LL"}) {
    settings got = parse({arg});
    EXPECT_EQ(got.name, arg);
    EXPECT_EQ(got.model, 2) << arg;
    EXPECT_EQ(got.vpp, 12) << arg;
    EXPECT_EQ(got.long_pulse, 0) << arg;
    EXPECT_EQ(got.skip, 0) << arg;
    EXPECT_EQ(got.help, 0) << arg;
  }
}

TEST(McsOptions, ANameTooLongKeepsItsFirst255Characters) {
  std::string name(300, 'n');
  name[254] = 'x';
  settings got = parse({name});
  EXPECT_EQ(got.name, name.substr(0, 255));
}

TEST(McsOptions, UsageTextEndsWithStatusOne) {
  int status;
  std::string out = mcstest::run(display_help, "", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, screens::kMcsUsage);
}

}  // namespace
