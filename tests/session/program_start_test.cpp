// The start-up of the programs, avrprog's usage text and menu, run as a user
// runs them.
#include <gtest/gtest.h>

#include <string>

#include "tests/util/chip_files.h"
#include "tests/util/programs.h"
#include "tests/util/screens.h"
#include "tests/util/session.h"

namespace {

using programs::avrprog;

using screens::avr_not_found;
using screens::kAvrUsage;

// The menu as it is printed, after its clear.
const std::string kMenu = screens::kClear + screens::kAvrMenu;

TEST(Startup, MenuOnTheVirtualCardAndQuit) {
  session::result r = avrprog({}, "q");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "TESTING SPEED...\nTIMER OK\n" + kMenu + "q\n");
  EXPECT_EQ(r.err, "");
}

TEST(Startup, UsageTextEndsWithStatusOne) {
  for (auto args : std::vector<std::vector<std::string>>{
           {"-h"}, {"-H"}, {"-s", "-h"}, {"-h", "-s"}, {"x.bin", "-h"}}) {
    session::result r = avrprog(args, "");
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, kAvrUsage) << args[0];
    EXPECT_EQ(r.err, "");
  }
}

TEST(Startup, SkippedSpeedTest) {
  session::result r = avrprog({"-S"}, "q");
  EXPECT_EQ(r.out, kMenu + "q\n");
}

// Either program reports a card that does not answer at its base address,
// then offers the menu all the same.
TEST(Startup, NoCardIsReportedAndTheMenuStillOffered) {
  // An empty bus, and a base address the virtual card is not jumpered to.
  struct {
    const char *program;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const char *base;
  } cases[] = {
      {"avrprog", {"-s"}, {{"ALL03_CARD", "none"}}, "02e0"},
      {"avrprog", {"-s", "-b300"}, {}, "0300"},
      {"avrprog", {"-s", "-b300", "-B2e0"}, {}, "0300"},  // the leftmost wins
      {"avrprog", {"-s", "-b12345"}, {}, "2345"},         // low 16 bits
      {"avrprog", {"-s", "-B0x300"}, {}, "0300"},
      {"avrprog", {"-s"}, {{"ALL03_CARD_BASE", "300"}}, "02e0"},
      {"mcsprog", {"-s"}, {{"ALL03_CARD", "none"}}, "02e0"},
      {"mcsprog", {"-s", "-b300", "-B2e0"}, {}, "0300"},
      {"mcsprog", {"-s", "-b12345"}, {}, "2345"},
  };
  for (const auto &c : cases) {
    // Keys before Enter are dropped while "Press <ENTER>" waits.
    bool avr = std::string(c.program) == "avrprog";
    session::result r = avr ? avrprog(c.args, "xq\rq", c.env)
                            : programs::mcsprog(c.args, "xq\rq", c.env);
    std::string shown = avr ? avr_not_found(c.base) + kMenu
                            : screens::not_found(c.base) +
                                  screens::kPressEnter + screens::kClear +
                                  screens::mcs_menu();
    EXPECT_EQ(r.status, 0) << c.program << " " << c.base;
    EXPECT_EQ(r.out, shown + "q\n") << c.program << " " << c.base;
  }
}

TEST(Startup, BaseOptionWithoutANumberLeavesTheBase) {
  for (const char *arg : {"-b", "-Bzz", "-b "}) {
    session::result r = avrprog({"-s", arg}, "q");
    EXPECT_EQ(r.out, kMenu + "q\n") << arg;
  }
}

TEST(Startup, MenuKeysEchoAndAskForEnter) {
  // '[' runs nothing; F1 (0, 59) is not echoed; Ctrl-C (3) runs nothing.
  std::string keys =
      std::string("[\r") + '\0' + char(59) + "\r" + "\x03\r" + "q";
  session::result r = avrprog({"-s"}, keys);
  EXPECT_EQ(r.status, 0);
  std::string m = kMenu;
  EXPECT_EQ(r.out, m + "[\nPress <ENTER>\n" + m + "Press <ENTER>\n" + m +
                       "Press <ENTER>\n" + m + "q\n");
}

TEST(Startup, EndOfInputLeavesTheSocketIdle) {
  session::folder_result f =
      session::run_in_folder(AVRPROG_BIN, {.args = {"-s"}, .trace = "trace"});
  const session::result &r = f.r;
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.status, 1);
  EXPECT_NE(r.err.find("input ended"), std::string::npos) << r.err;
  // The last thing on the bus is init_h: ... Vcc level code 15 to 0xE7.
  const std::string &t = f.trace;
  EXPECT_EQ(t.substr(t.size() - 24), "out 02e0 e7\nout 02e2 0f\n");
}

TEST(Startup, TraceHasOneLinePerAccess) {
  std::string t =
      session::run_in_folder(AVRPROG_BIN,
                             {.args = {"-s"}, .keys = "q", .trace = "trace"})
          .trace;
  // init_h (44 accesses), then test_base_address: init_h and 23 reads.
  EXPECT_EQ(t.substr(0, 24), "out 02e0 e8\nout 02e2 00\n");
  EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 44 + 44 + 46);
  EXPECT_NE(t.find("out 02e0 e0\nin 02e2 00\n"), std::string::npos);
  EXPECT_NE(t.find("out 02e0 f6\nin 02e2 ff\n"), std::string::npos);
}

TEST(Startup, BadSettingsAreRefusedBeforeAnyPortAccess) {
  const std::pair<const char *, const char *> bad[] = {
      {"ALL03_CARD", "isa"},
      {"ALL03_CARD_BASE", "2g0"},
      {"ALL03_CLOCK", "now"},
      {"ALL03_CHIP", "at89c2051"},
  };
  for (const auto &b : bad) {
    session::folder_result f = session::run_in_folder(
        AVRPROG_BIN,
        {.keys = "q", .env = {{b.first, b.second}}, .trace = "trace"});
    EXPECT_EQ(f.r.status, 2) << b.first;
    EXPECT_EQ(f.r.out, "");
    EXPECT_NE(f.r.err.find(b.first), std::string::npos) << f.r.err;
    EXPECT_EQ(f.trace, "") << b.first;
  }
}

// A chip file that cannot serve ends either program at start, with its
// name and status 2, before anything is written; the file stays as it was.
TEST(Startup, ChipFileThatCannotServeIsRefusedAndKept) {
  const std::string avr_path = session::temp_dir() + "/avr";
  ASSERT_TRUE(
      chip_files::write(avr_path, "at90s8515", std::string(8706, '\x5a')));
  const std::string avr_file = session::read_file(avr_path);
  const struct {
    const char *program;
    const char *bin;
    const char *name;  // in the working folder
    std::string content;
    const char *message;
  } cases[] = {
      {"mcsprog", MCSPROG_BIN, "chip.avr", avr_file, "holds another chip"},
      {"avrprog", AVRPROG_BIN, "notes.txt", "a note\n",
       "not a file of a virtual chip"},
      {"mcsprog", MCSPROG_BIN, "no/such/folder", "", "cannot be created"},
      {"avrprog", AVRPROG_BIN, "/dev/full", "", "is a device, not a file"},
  };
  for (const auto &c : cases) {
    session::folder_options o = {
        .args = {"-s"}, .keys = "q", .chip_file = c.name};
    if (!c.content.empty())
      o.files[c.name] = c.content;
    session::folder_result f = session::run_in_folder(c.bin, o);
    const session::result &r = f.r;
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err.find(std::string(c.program) +
                         ": ALL03_CHIP_FILE=" + f.path(c.name)),
              0u)
        << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (!c.content.empty()) {
      EXPECT_EQ(f.file(c.name), c.content) << c.name;
    }
  }
}

}  // namespace
