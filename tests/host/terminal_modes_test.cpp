// avrprog on a pseudo-terminal: while it runs, the terminal is raw and the
// break keys are off; every way out (Q, the usage text, end of input, every
// signal that ends a process, a fault) leaves the terminal modes and the
// signal dispositions as they were found, and a stop gives the terminal
// back while the process is stopped. The program runs under ptrace so
// that its dispositions can be read at the moment it leaves, after
// everything it does on the way. The same signals in the middle of a flash
// write are scenarios of tests/scenarios.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <string>
#include <vector>

#include "tests/util/terminal_session.h"

namespace {

using terminal::bit;
using terminal::dispositions;
using terminal::read_dispositions;
using terminal::same_modes;
using terminal::setup;
using terminal::traced;

// While the program waits for a key: raw terminal, break keys ignored, the
// two quit signals caught (unless found ignored, as under nohup).
void expect_running_state(const traced &t, const setup &s) {
  termios raw;
  ASSERT_EQ(tcgetattr(t.terminal(), &raw), 0);
  if (s.tty_in) {
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  } else {
    EXPECT_TRUE(same_modes(raw, t.found_modes()));
  }
  dispositions d = read_dispositions(t.pid());
  EXPECT_EQ(d.ignored & (bit(SIGINT) | bit(SIGQUIT)),
            bit(SIGINT) | bit(SIGQUIT));
  for (int sig : {SIGTERM, SIGHUP}) {
    bool found_ignored = t.found().ignored & bit(sig);
    EXPECT_EQ((d.caught & bit(sig)) != 0, !found_ignored) << sig;
  }
}

void expect_left_as_found(const traced &t, bool terminal_alive = true) {
  ASSERT_TRUE(t.exit_seen());
  EXPECT_EQ(t.at_exit(), t.found());
  if (terminal_alive) {
    EXPECT_TRUE(same_modes(t.modes_at_exit(), t.found_modes()));
    termios after;
    ASSERT_EQ(tcgetattr(t.terminal(), &after), 0);
    EXPECT_TRUE(same_modes(after, t.found_modes()));
  }
}

const char kPrompt[] = "Enter command: ";

struct found_case {
  const char *name;
  std::vector<int> ignored;
};

void PrintTo(const found_case &c, std::ostream *os) { *os << c.name; }

class WaysOut : public ::testing::TestWithParam<found_case> {
 protected:
  setup base(std::vector<std::string> args = {"-s"}) {
    setup s;
    s.program = AVRPROG_BIN;
    s.args = std::move(args);
    s.ignored = GetParam().ignored;
    return s;
  }
  bool ignored(int sig) const {
    for (int s : GetParam().ignored)
      if (s == sig)
        return true;
    return false;
  }
};

TEST_P(WaysOut, Quit) {
  setup s = base();
  traced t(s);
  ASSERT_TRUE(t.wait_for(kPrompt));
  expect_running_state(t, s);
  t.keys("q");
  t.finish();
  EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 0);
  expect_left_as_found(t);
}

TEST_P(WaysOut, UsageText) {
  traced t(base({"-h"}));
  t.finish();
  EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 1);
  expect_left_as_found(t);
}

// After a calibration on the virtual clock, waiting at the Enter prompt of
// a card that does not answer at the base address.
TEST_P(WaysOut, QuitAfterCalibrationAndAMissingCard) {
  setup s = base({"-b300"});
  traced t(s);
  ASSERT_TRUE(t.wait_for("Press <ENTER>"));
  expect_running_state(t, s);
  t.keys("\r");
  ASSERT_TRUE(t.wait_for(kPrompt));
  t.keys("Q");
  t.finish();
  EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 0);
  expect_left_as_found(t);
}

// Input ends: a redirected input at its end, or the terminal gone (not
// the session's, so no SIGHUP comes with it) and with it the terminal's
// modes; the dispositions are put back all the same.
TEST_P(WaysOut, EndOfInput) {
  const struct {
    const char *way;
    bool tty_in, controlling;
    void (traced::*end)();
    bool terminal_alive;
  } ways[] = {
      {"end of redirected input", false, true, &traced::end_pipe_input, true},
      {"terminal hung up", true, false, &traced::hang_up, false},
  };
  for (const auto &w : ways) {
    SCOPED_TRACE(w.way);
    setup s = base();
    s.tty_in = w.tty_in;
    s.controlling = w.controlling;
    traced t(s);
    ASSERT_TRUE(t.wait_for(kPrompt));
    expect_running_state(t, s);
    (t.*w.end)();
    t.finish();
    EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 3);
    expect_left_as_found(t, w.terminal_alive);
  }
}

TEST_P(WaysOut, QuitSignals) {
  std::vector<int> signals = terminal::end_signals;
  signals.insert(signals.end(), terminal::fault_signals.begin(),
                 terminal::fault_signals.end());
  for (int sig : signals) {
    setup s = base();
    traced t(s);
    ASSERT_TRUE(t.wait_for(kPrompt));
    expect_running_state(t, s);
    ASSERT_TRUE(t.wait_asleep());
    kill(t.pid(), sig);
    if (ignored(sig)) {
      // Found ignored (nohup): the signal does not end the program.
      t.keys("x");
      ASSERT_TRUE(t.wait_for("Press <ENTER>"));
      t.keys("\rq");
    }
    t.finish();
    if (ignored(sig)) {
      EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 0);
    } else {
      EXPECT_TRUE(WIFSIGNALED(t.status()) && WTERMSIG(t.status()) == sig)
          << sig << " " << t.status();
    }
    expect_left_as_found(t);
    EXPECT_EQ(t.err(), "") << sig;
  }
}

// A stop signal while the program waits at the menu: the socket was idle
// already; the terminal's modes are given back before the process stops,
// key mode is taken again when it goes on, and the next keys run as ever.
TEST_P(WaysOut, StopSignalsGiveTheTerminalBackWhileStopped) {
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(sig);
    setup s = base();
    traced t(s);
    ASSERT_TRUE(t.wait_for(kPrompt));
    ASSERT_TRUE(t.wait_asleep());
    kill(t.pid(), sig);
    t.keys("x");
    ASSERT_TRUE(t.wait_for("Press <ENTER>"));
    // The stop may come before the key or after it: once the program
    // sleeps again it has gone on.
    ASSERT_TRUE(t.wait_asleep());
    EXPECT_EQ(t.stops(), 1);
    EXPECT_TRUE(same_modes(t.modes_at_stop(), t.found_modes()));
    expect_running_state(t, s);
    t.keys("\rq");
    t.finish();
    EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 0);
    expect_left_as_found(t);
    EXPECT_EQ(t.err(), "");
  }
}

TEST_P(WaysOut, BreakKeysDoNotEndIt) {
  setup s = base();
  traced t(s);
  ASSERT_TRUE(t.wait_for(kPrompt));
  t.keys("\3\34");  // Ctrl-C and Ctrl-\ arrive as keys
  ASSERT_TRUE(t.wait_for("Press <ENTER>"));
  kill(t.pid(), SIGINT);
  kill(t.pid(), SIGQUIT);
  t.keys("\r");
  ASSERT_TRUE(t.wait_for(std::string("Press <ENTER>\r\n") + "\33[2J"));
  t.keys("q");
  t.finish();
  EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 0);
  expect_left_as_found(t);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, WaysOut,
    ::testing::Values(found_case{"AllDefault", {}},
                      found_case{"Nohup", {SIGHUP}},
                      found_case{"Background", {SIGINT, SIGQUIT}},
                      found_case{"AllIgnored",
                                 {SIGINT, SIGQUIT, SIGTERM, SIGHUP}}),
    [](const ::testing::TestParamInfo<found_case> &i) {
      return std::string(i.param.name);
    });

}  // namespace
