// mcsprog's start-up, usage text, menu, settings screen and hidden keys,
// run as a user runs it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/util/programs.h"
#include "tests/util/screens.h"
#include "tests/util/session.h"

namespace {

using programs::mcsprog;

using screens::kMcsUsage;
using screens::mcs_settings;

// The menu as it is printed, after its clear.
std::string menu(int model = 2, int vpp = 12, const char *pulse = "100us") {
  return screens::kClear + screens::mcs_menu(model, vpp, pulse);
}

TEST(McsMenu, StartsOnTheVirtualCardAndQuits) {
  session::result r = mcsprog({}, "q");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "TESTING SPEED...\nTIMER OK\n" + menu() + "q\n");
  EXPECT_EQ(r.err, "");
}

TEST(McsMenu, UsageTextEndsWithStatusOne) {
  for (auto args :
       std::vector<std::vector<std::string>>{{"-h"},
                                             {"-H"},
                                             {"-s", "-h"},
                                             {"-h", "-s"},
                                             {"-55", "x.bin", "-h"}}) {
    session::result r = mcsprog(args, "");
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, kMcsUsage) << args[0];
    EXPECT_EQ(r.err, "");
  }
}

TEST(McsMenu, OptionsShowInTheSettingsLine) {
  struct {
    std::vector<std::string> args;
    int model, vpp;
    const char *pulse;
  } cases[] = {
      {{"-s", "-55"}, 5, 12, "100us"},
      {{"-s", "-51", "-55"}, 1, 12, "100us"},
      {{"-S", "-l", "-5v"}, 2, 5, "10ms"},
      {{"-s", "-5V", "-12v", "-L", "-52"}, 2, 5, "10ms"},
      {{"-s", "-12V"}, 2, 12, "100us"},
  };
  for (const auto &c : cases) {
    session::result r = mcsprog(c.args, "q");
    EXPECT_EQ(r.out, menu(c.model, c.vpp, c.pulse) + "q\n") << c.args[1];
  }
}

TEST(McsMenu, KeysThatRunNothingAskForEnter) {
  // 4, 5, [ and ] run nothing; F1 (0, 59) and Ctrl-C are not echoed; keys
  // other than Enter are dropped while "Press <ENTER>" waits.
  std::string keys =
      std::string("4\r5\r[\r]x\r") + '\0' + char(59) + "\r" + "\x03\r" + "q";
  session::result r = mcsprog({"-s"}, keys);
  EXPECT_EQ(r.status, 0);
  std::string m = menu(), p = "Press <ENTER>\n";
  EXPECT_EQ(r.out, m + "4\n" + p + m + "5\n" + p + m + "[\n" + p + m + "]\n" +
                       p + m + p + m + p + m + "q\n");
  EXPECT_EQ(r.err, "");
}

TEST(McsMenu, LowerCaseRunsTheCommandAndEchoesAsTyped) {
  session::result r = mcsprog({"-s"}, "s\r\rS\r\rq");
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> s = session::screens(r.out);
  ASSERT_EQ(s.size(), 6u);
  EXPECT_NE(s[1].find("Enter command: s\n"), std::string::npos);
  EXPECT_EQ(s[2].find("*** READ SIGNATURE ***"), 0u);
  EXPECT_NE(s[3].find("Enter command: S\n"), std::string::npos);
  EXPECT_EQ(s[4], s[2]);
}

TEST(McsMenu, SettingsScreenChangesTheSettingsLine) {
  session::result r = mcsprog({"-s"}, "tcdgH7\rq\rq");
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> s = session::screens(r.out);
  ASSERT_EQ(s.size(), 10u);
  EXPECT_EQ(s[2], mcs_settings(2, 12, "100us") + "c\n");
  EXPECT_EQ(s[5], mcs_settings(5, 5, "10ms") + "H\n");
  const std::string now = mcs_settings(5, 5, "10ms");
  EXPECT_EQ(s[6], now + "7\n");  // H and 7 change nothing
  EXPECT_EQ(s[7], now);          // Enter is not echoed
  EXPECT_EQ(s[8], now + "q\nPress <ENTER>\n");
  EXPECT_EQ(s[9], screens::mcs_menu(5, 5, "10ms") + "q\n");
}

TEST(McsMenu, LockBitEditorKeepsItsWishesAcrossCommands) {
  session::result r = mcsprog({"-s"}, "kazq\rk" + std::string("q\rq"));
  std::vector<std::string> s = session::screens(r.out);
  ASSERT_EQ(s.size(), 8u);
  // The screen as far as its second choice's key.
  std::string head = screens::mcs_lock_editor(1, 1, 1);
  head.resize(head.find("B)") + 1);
  EXPECT_EQ(s[2].substr(0, head.size()), head);
  EXPECT_NE(s[3].find("LOCK BIT 1= 0\n"), std::string::npos);
  EXPECT_NE(s[3].find("Enter command: z\n"), std::string::npos);
  EXPECT_NE(s[6].find("LOCK BIT 1= 0\n"), std::string::npos);
}

TEST(McsMenu, HiddenKeysRunTheTimingTestAndTheRegisterDump) {
  session::result r = mcsprog({}, "{\r\r}\r6q\rq");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(screens::kTimingTestHeading), std::string::npos);
  EXPECT_NE(r.out.find("> STOP CHRONO!\nOK\nPress <ENTER>\n"),
            std::string::npos);
  EXPECT_NE(r.out.find(screens::kDumpHeading +
                       "id=e0  data=00  --  id=f0  data=ff\n"),
            std::string::npos);
  EXPECT_NE(r.out.find(screens::base_editor_head("02e0")), std::string::npos);
  EXPECT_EQ(r.err, "");
}

TEST(McsMenu, UnknownChipNameIsRefused) {
  session::result r = mcsprog({}, "q", {{"ALL03_CHIP", "at89c2051"}});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("at89c51, at89c52, at89c55, at89c51-5v, at89c52-5v, "
                       "at89c55-5v, at89c52-stuck"),
            std::string::npos)
      << r.err;
}

}  // namespace
