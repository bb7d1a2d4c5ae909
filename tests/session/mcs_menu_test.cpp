// mcsprog's start-up, usage text, menu, settings screen and hidden keys,
// run as a user runs it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/util/programs.h"
#include "tests/util/session.h"

namespace {

using programs::mcsprog;

const char kUsage[] =
    "use: mcsprog [<option>] [<file_name>]\n"
    "option\n"
    " -L, -l        enable 10ms programming pulse (default 100us)\n"
    " -s, -S        skip processor speed test\n"
    " -51, -52 -55  set microcontroller type\n"
    " -5v, -5V      set programming voltage to 5V\n"
    " -12v, -12V    set programming voltage to 12V\n"
    " -h, -H        display this screen\n"
    " -bxxx, -Bxxx  set all03 base address\n";

std::string settings_line(int model, int vpp, const char *pulse) {
  return "Model: 89C5" + std::to_string(model) +
         "  Programming voltage (Vpp): " + std::to_string(vpp) +
         "V  Programming pulse (Tp): " + pulse + "\n";
}

std::string menu(int model = 2, int vpp = 12, const char *pulse = "100us") {
  return "\33[2J"
         "------------------------------------------\n"
         "-- ALL03 - AT89C5x PROGRAMMING MODULE ----\n"
         "---------------------V 1.0----by Vuko-----\n"
         "\n" +
         settings_line(model, vpp, pulse) +
         "\n"
         "    Menu:\n"
         "2 - Read file\n"
         "3 - Save file\n"
         "6 - Edit base address\n"
         "B - Blank check\n"
         "R - Read flash\n"
         "P - Program flash\n"
         "I - Write lock bits\n"
         "S - Read signature\n"
         "E - Erase\n"
         "K - Edit lock bits\n"
         "V - Verify flash\n"
         "T - Change model\n"
         "\n"
         "Q - Quit\n"
         "\n"
         "Enter command: ";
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
    EXPECT_EQ(r.out, kUsage) << args[0];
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

TEST(McsMenu, NoCardIsReportedAndTheMenuStillOffered) {
  struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const char *base;
  } cases[] = {
      {{"-s"}, {{"ALL03_CARD", "none"}}, "02e0"},
      {{"-s", "-b300", "-B2e0"}, {}, "0300"},
      {{"-s", "-b12345"}, {}, "2345"},
  };
  for (const auto &c : cases) {
    session::result r = mcsprog(c.args, "xq\rq", c.env);
    EXPECT_EQ(r.status, 0) << c.base;
    EXPECT_EQ(r.out,
              std::string("\n\b* ALL03 Error - Programmer not found at base "
                          "address=") +
                  c.base + "!!!\nPress <ENTER>\n" + menu() + "q\n")
        << c.base;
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
  const std::string options =
      "\n"
      "A) 89C51     B) 89C52    C) 89C55\n"
      "D) Vpp=5V    E) Vpp=12V\n"
      "F) Tp=100us  G) Tp=10ms\n"
      "\n"
      "Q) QUIT\n"
      "\n"
      "Enter command: ";
  EXPECT_EQ(s[2], "*** EDIT MODEL -  Vpp - Tp ***\n\n" +
                      settings_line(2, 12, "100us") + options + "c\n");
  EXPECT_EQ(s[5], "*** EDIT MODEL -  Vpp - Tp ***\n\n" +
                      settings_line(5, 5, "10ms") + options + "H\n");
  const std::string now = "*** EDIT MODEL -  Vpp - Tp ***\n\n" +
                          settings_line(5, 5, "10ms") + options;
  EXPECT_EQ(s[6], now + "7\n");  // H and 7 change nothing
  EXPECT_EQ(s[7], now);          // Enter is not echoed
  EXPECT_EQ(s[8], now + "q\nPress <ENTER>\n");
  EXPECT_EQ(s[9], menu(5, 5, "10ms").substr(4) + "q\n");
}

TEST(McsMenu, LockBitEditorKeepsItsWishesAcrossCommands) {
  session::result r = mcsprog({"-s"}, "kazq\rk" + std::string("q\rq"));
  std::vector<std::string> s = session::screens(r.out);
  ASSERT_EQ(s.size(), 8u);
  const std::string head =
      "*** EDIT LOCK BITS ***\n\nLock bits:\n\nLOCK BIT 1= 1\nLOCK BIT "
      "2= 1\nLOCK BIT 3= 1\n\nA) LOCK BIT 1 <- 0     B";
  EXPECT_EQ(s[2].substr(0, head.size()), head);
  EXPECT_NE(s[3].find("LOCK BIT 1= 0\n"), std::string::npos);
  EXPECT_NE(s[3].find("Enter command: z\n"), std::string::npos);
  EXPECT_NE(s[6].find("LOCK BIT 1= 0\n"), std::string::npos);
}

TEST(McsMenu, HiddenKeysRunTheTimingTestAndTheRegisterDump) {
  session::result r = mcsprog({}, "{\r\r}\r6q\rq");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("*** TIMING TEST 30000 ms ***"), std::string::npos);
  EXPECT_NE(r.out.find("> STOP CHRONO!\nOK\nPress <ENTER>\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("Dump ALL03 registers...\nid=e0  data=00  --  id=f0  "
                       "data=ff\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("**** EDIT BASE ADDRESS ****\n\nBASE ADDRESS: 02e0"),
            std::string::npos);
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
