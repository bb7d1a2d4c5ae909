// The DOS builds on the emulated machine's terminal against the host
// build on its own: each program run in a pseudo-terminal of 80 x 25, a
// key typed at a time, and the screen a terminal emulator (libvterm) shows
// compared row for row, with the cursor, at every key wait: after each
// menu, file prompt, editor screen and command of a whole session. Each
// build hands its output over in pieces of its own (the host build a print
// at a time, the 16-bit build a buffer-full, the 32-bit build a line), and
// each clear and cursor move must land where ANSI.SYS puts it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <map>
#include <string>
#include <vector>

#include "tests/dos/dos_runs.h"
#include "tests/util/pattern.h"
#include "tests/util/terminal_screen.h"
#include "tests/util/terminal_session.h"

namespace {

// Keys as a terminal sends them.
const std::string kEsc = "\33", kLeft = "\33[D", kRight = "\33[C",
                  kHome = "\33[H", kEnd = "\33[F", kDel = "\33[3~";

struct screen_plan {
  const char *program;
  std::vector<std::string> args;
  std::map<std::string, std::string> files;
  // One key a step (a terminal's sequence is one key); the screen is taken
  // at the key wait before each, and once more after the program ended.
  std::vector<std::string> keys;
  // Lines the host build's session shows: the keys did what they are for.
  std::vector<std::string> shown;
};

std::vector<std::string> each_key(const std::string &typed) {
  std::vector<std::string> k;
  for (char c : typed)
    k.emplace_back(1, c);
  return k;
}

std::vector<std::string> operator+(std::vector<std::string> a,
                                   const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A file prompt whose offered name is taken back and another typed, moved
// over and edited, then confirmed.
std::vector<std::string> save_as(char key, size_t offered,
                                 const std::string &name) {
  return each_key(std::string(1, key) + std::string(offered, '\b')) +
         each_key(name + "x") +
         std::vector<std::string>{kHome, kRight, kEnd, kLeft, kDel, "\r", "\r"};
}
// A file prompt left with Esc.
std::vector<std::string> cancelled(char key) {
  return each_key(std::string(1, key) + "ab") +
         std::vector<std::string>{kLeft, kEsc, "\r"};
}

screen_plan avrprog_plan() {
  return {"avrprog",
          {},
          {{"flash90.bin", pattern::bytes(600, 21, true)},
           {"eeprom90.bin", pattern::bytes(100, 22, true)}},
          each_key("2\r\r4\r\re\r\rp\r\rv\r\rf\r\ru\r\r") +
              save_as('3', 11, "copy.bin") + cancelled('5') +
              each_key("s\r\rl\r\rkcaq\rx\r\rl\r\r6q\rq"),
          {"Readed 600 bytes of data", "Readed 100 bytes of data", "Errors: 0",
           "Writed 8192 bytes of data", "Signature[1]=93", "SPIEN=      0",
           "BASE ADDRESS: 02e0"}};
}

screen_plan mcsprog_plan() {
  return {"mcsprog",
          {},
          {{"flash89.bin", pattern::bytes(700, 23, true)}},
          each_key("2\r\re\r\rb\r\rp\r\rv\r\r") + save_as('3', 11, "copy.bin") +
              cancelled('2') + each_key("s\r\rtaeq\rkaq\r6q\rq"),
          {"TIMER OK", "Readed 700 bytes of data", "Errors: 0",
           "Writed 8192 bytes of data", "Signature[2]=ff", "Model: 89C51",
           "BASE ADDRESS: 02e0"}};
}

void PrintTo(const screen_plan &p, std::ostream *os) { *os << p.program; }

struct screen_run {
  std::vector<std::string> screens;
  std::string out;
  int status = -2;
  std::string err;
};

screen_run run_on_terminal(const screen_plan &p, int bits) {
  std::string dir = session::temp_dir();
  for (const auto &f : p.files)
    session::write_file(dir + "/" + f.first, f.second);
  terminal::setup s;
  s.dir = dir;
  s.args = p.args;
  if (bits == 0) {
    s.program = std::string(p.program) == "avrprog" ? AVRPROG_BIN : MCSPROG_BIN;
  } else {
    s.program = DOSMACHINE_BIN;
    s.args.insert(s.args.begin(), dos::exe_path(p.program, bits));
  }
  screen_run run;
  {
    terminal::traced t(s);
    terminal::screen shown;
    size_t fed = 0;
    auto take = [&] {
      shown.feed(t.out().substr(fed));
      fed = t.out().size();
      run.screens.push_back(shown.picture());
    };
    for (const std::string &k : p.keys) {
      if (!t.wait_key_wait()) {
        ADD_FAILURE() << "no key wait before key " << run.screens.size();
        break;
      }
      t.settle();
      take();
      t.keys(k);
    }
    t.finish();
    t.settle();
    take();
    run.out = t.out();
    run.status = t.status();
    run.err = t.err();
  }
  session::remove_tree(dir);
  return run;
}

std::string key_name(const screen_plan &p, size_t i) {
  if (i >= p.keys.size())
    return "after the program ended";
  std::string k;
  for (char c : p.keys[i])
    k += c == '\r'    ? "\\r"
         : c == '\b'  ? "\\b"
         : c == '\33' ? "\\e"
                      : std::string(1, c);
  return "before key " + std::to_string(i) + " \"" + k + "\"";
}

class TerminalScreens : public testing::TestWithParam<screen_plan> {};

TEST_P(TerminalScreens, OfBothDosBuildsAreTheHostBuilds) {
  const screen_plan &p = GetParam();
  screen_run host = run_on_terminal(p, 0);
  ASSERT_EQ(host.screens.size(), p.keys.size() + 1);
  EXPECT_TRUE(WIFEXITED(host.status) && WEXITSTATUS(host.status) == 0)
      << host.status << "\n"
      << host.err;
  for (const std::string &line : p.shown)
    EXPECT_NE(host.out.find(line), std::string::npos) << line;
  for (int bits : {16, 32}) {
    SCOPED_TRACE(std::to_string(bits) + "-bit");
    if (dos::exe_path(p.program, bits).empty()) {
      if (dos::required())
        ADD_FAILURE() << "the DOS build is missing";
      continue;
    }
    screen_run dos = run_on_terminal(p, bits);
    EXPECT_EQ(dos.status, host.status) << dos.err;
    EXPECT_EQ(dos.err, host.err);
    ASSERT_EQ(dos.screens.size(), host.screens.size());
    for (size_t i = 0; i < host.screens.size(); i++)
      if (dos.screens[i] != host.screens[i]) {
        ADD_FAILURE() << "the screen " << key_name(p, i)
                      << " differs; the host build's:\n"
                      << host.screens[i] << "the DOS build's:\n"
                      << dos.screens[i];
        break;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, TerminalScreens,
                         testing::Values(avrprog_plan(), mcsprog_plan()),
                         [](const testing::TestParamInfo<screen_plan> &i) {
                           return std::string(i.param.program);
                         });

}  // namespace
