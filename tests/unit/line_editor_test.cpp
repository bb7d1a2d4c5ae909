// The line editor of the file-name prompt, driven by key scripts: what it
// returns, what it leaves in the caller's buffer, and what the screen shows
// after the last redraw (window cells and the cursor's cell).
#include "support/line_editor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/keys.h"
#include "tests/fake/fake_platform.h"

namespace {

// Key bytes as the console delivers them.
const std::string kHome("\0G", 2), kLeft("\0K", 2), kRight("\0M", 2),
    kEnd("\0O", 2), kDel("\0S", 2), kF1("\0;", 2), kUp("\0H", 2);
const std::string kBs = "\b", kEnter = "\r", kEsc = "\33";

std::string times(int n, const std::string &key) {
  std::string s;
  for (int i = 0; i < n; i++)
    s += key;
  return s;
}

// "0123456789012..." of length n: every character tells its index.
std::string text(int n) {
  std::string s;
  for (int i = 0; i < n; i++)
    s += (char)('0' + i % 10);
  return s;
}

// An ANSI console: cursor moves by "\33[row;colH", characters go at the
// cursor and move it right.
struct screen {
  std::map<std::pair<int, int>, char> cells;
  int row = 0, col = 0;
  std::vector<std::pair<int, int>> moves;  // every cursor sequence, in order

  explicit screen(const std::string &out) {
    for (size_t i = 0; i < out.size(); i++) {
      if (out[i] == '\33' && i + 1 < out.size() && out[i + 1] == '[') {
        size_t h = out.find('H', i);
        int r, c;
        EXPECT_EQ(sscanf(out.c_str() + i, "\33[%d;%dH", &r, &c), 2);
        row = r, col = c;
        moves.push_back({r, c});
        i = h;
      } else {
        cells[{row, col++}] = out[i];
      }
    }
  }
  std::string row_text(int r, int c0, int n) const {
    std::string s;
    for (int c = c0; c < c0 + n; c++) {
      auto it = cells.find({r, c});
      s += it == cells.end() ? '?' : it->second;
    }
    return s;
  }
};

struct edit_result {
  int status;       // fake::run: -1 when the editor returned
  int ret;          // 13 or 27
  std::string buf;  // the caller's buffer afterwards
  std::string out;
};

edit_result edit(const std::string &offered, const std::string &keys,
                 int max = 255, int width = 40,
                 const char *prompt = "ENTER FILE NAME:  ") {
  fake::reset();
  fake::set_keys(keys);
  char buf[256] = {};
  snprintf(buf, sizeof buf, "%s", offered.c_str());
  edit_result r;
  r.ret = 0;
  testing::internal::CaptureStdout();
  r.status =
      fake::run([&] { r.ret = inputstr(0, 3, prompt, buf, max, width); });
  r.out = testing::internal::GetCapturedStdout();
  r.buf = buf;
  return r;
}

TEST(LineEditor, PromptOnceThenEachRedrawAtTheWindowsFirstCell) {
  edit_result r = edit("ab", "x" + kLeft + kEnter);
  ASSERT_EQ(r.status, -1);
  const std::string blanks(37, ' ');
  EXPECT_EQ(r.out,
            "\33[3;0HENTER FILE NAME:  "
            "\33[3;18Hab" +
                blanks +
                " \33[3;20H"
                "\33[3;18Habx" +
                blanks +
                "\33[3;21H"
                "\33[3;18Habx" +
                blanks + "\33[3;20H");
  // Each redraw is made visible before its key is read.
  EXPECT_EQ(fake::flushes(), 3);
  EXPECT_EQ(r.buf, "abx");
}

struct edit_case {
  const char *name;
  std::string offered;
  std::string keys;  // before the final key
  std::string final_key;
  int ret;
  std::string buf;     // caller's buffer afterwards
  std::string window;  // the 40 cells at the last redraw
  int cursor;          // the cursor's cell at the last redraw
  int max;
};

void PrintTo(const edit_case &c, std::ostream *os) { *os << c.name; }

class Scripts : public ::testing::TestWithParam<edit_case> {};

TEST_P(Scripts, TextWindowAndCursor) {
  const edit_case &c = GetParam();
  edit_result r = edit(c.offered, c.keys + c.final_key, c.max);
  ASSERT_EQ(r.status, -1) << "the editor asked for more keys than given";
  EXPECT_EQ(r.ret, c.ret);
  EXPECT_EQ(r.buf, c.buf);
  screen s(r.out);
  EXPECT_EQ(s.row_text(3, 18, 40), c.window);
  ASSERT_FALSE(s.moves.empty());
  EXPECT_EQ(s.moves.back().first, 3);
  EXPECT_EQ(s.moves.back().second - 18, c.cursor);
  EXPECT_EQ(fake::keys_left(), 0u);
}

std::string pad(const std::string &s) {
  return s + std::string(40 - s.size(), ' ');
}

const std::string t40 = text(40), t45 = text(45), t78 = text(78),
                  t100 = text(100);

INSTANTIATE_TEST_SUITE_P(
    LineEditor, Scripts,
    ::testing::Values(
        edit_case{"Empty", "", "", kEnter, 13, "", pad(""), 0, 255},
        edit_case{"Forty", t40, "", kEnter, 13, t40, t40, 40, 255},
        edit_case{"FortyTypeScrolls", t40, "x", kEnter, 13, t40 + "x",
                  t40.substr(1) + "x", 40, 255},
        edit_case{"FortyFive", t45, "", kEnter, 13, t45, pad(t45.substr(40)), 5,
                  255},
        edit_case{"FortyFiveHome", t45, kHome, kEnter, 13, t45, t40, 0, 255},
        edit_case{"HomeThenEnd", t45, kHome + kEnd, kEnter, 13, t45,
                  pad(t45.substr(40)), 5, 255},
        // Left at cell 0 with the window scrolled: back one character.
        edit_case{"LeftScrollsBack", t45, times(6, kLeft), kEnter, 13, t45,
                  pad(t45.substr(39)), 0, 255},
        // Backspace in that position never scrolls and removes nothing.
        edit_case{"BackspaceAtCellZero", t45, times(5, kLeft) + kBs, kEnter, 13,
                  t45, pad(t45.substr(40)), 0, 255},
        edit_case{"BackspaceAtCellZeroScrolled", t45,
                  times(6, kLeft) + kBs + kBs, kEnter, 13, t45,
                  pad(t45.substr(39)), 0, 255},
        edit_case{"RightAtTheEnd", "abc", kRight + kRight, kEnter, 13, "abc",
                  pad("abc"), 3, 255},
        edit_case{"DeleteAtTheEnd", "abc", kDel, kEnter, 13, "abc", pad("abc"),
                  3, 255},
        // Right in the last cell scrolls the window on.
        edit_case{"RightScrollsOn", t45, kHome + times(40, kRight), kEnter, 13,
                  t45, t45.substr(1, 40), 39, 255},
        edit_case{"InsertInTheMiddle", "abcd", kLeft + kLeft + "XY", kEnter, 13,
                  "abXYcd", pad("abXYcd"), 4, 255},
        edit_case{"DeleteUnderTheCursor", "abcd", kHome + kRight + kDel, kEnter,
                  13, "acd", pad("acd"), 1, 255},
        edit_case{"BackspaceBeforeTheCursor", "abcd", kLeft + kBs, kEnter, 13,
                  "abd", pad("abd"), 2, 255},
        // From an empty text the 40th character scrolls: the cursor stays in
        // the last cell, after the text.
        edit_case{"TypingPastTheWindow", "", t40, kEnter, 13, t40,
                  pad(t40.substr(1)), 39, 255},
        // 79 characters is the most; the 80th and later keys are dropped.
        edit_case{"EightiethDropped", t78, "abc", kEnter, 13, t78 + "a",
                  pad(t78.substr(40) + "a"), 39, 255},
        // The caller's limit: at most max - 1 characters.
        edit_case{"CallersLimit", "ab", "cdef", kEnter, 13, "abcd", pad("abcd"),
                  4, 5},
        edit_case{"UnknownKeysIgnored", "ab",
                  "\t" + kF1 + kUp + "\3\x7f\xe1" + std::string("\0;", 2),
                  kEnter, 13, "ab", pad("ab"), 2, 255},
        edit_case{"EscAfterEdits", "abc", kHome + kDel + "xyz" + kEnd + kBs,
                  kEsc, 27, "abc", pad("xyzb"), 4, 255},
        edit_case{"EscOnAnEmptyText", "", "abc", kEsc, 27, "", pad("abc"), 3,
                  255},
        // An offered name longer than 79 characters is edited from its first
        // 79; Esc keeps all of it, Enter stores the edited text.
        edit_case{"LongNameEsc", t100, "", kEsc, 27, t100,
                  pad(t100.substr(40, 39)), 39, 255},
        edit_case{"LongNameEnter", t100, "x", kEnter, 13, t100.substr(0, 79),
                  pad(t100.substr(40, 39)), 39, 255}),
    [](const ::testing::TestParamInfo<edit_case> &i) {
      return std::string(i.param.name);
    });

// The editor's steps on a state of their own, for the window arithmetic.
struct step_case {
  int len, width;
  int ofs, cur;  // after in_end
};

TEST(LineEditorSteps, EndPutsTheWindowOnTheLastPage) {
  const step_case cases[] = {
      {0, 40, 0, 0},   {1, 40, 0, 1},    {39, 40, 0, 39},  {40, 40, 0, 40},
      {41, 40, 40, 1}, {79, 40, 40, 39}, {80, 40, 40, 40}, {20, 10, 10, 10},
      {21, 10, 20, 1}, {5, 1, 4, 1},
  };
  char buf[100] = {};
  for (const step_case &c : cases) {
    in_state st = {18, 3, 255, c.width, 7, c.len, 3, 0, buf, 0, 0};
    in_end(&st);
    EXPECT_EQ(st.ofs, c.ofs) << c.len << "/" << c.width;
    EXPECT_EQ(st.cur, c.cur) << c.len << "/" << c.width;
  }
}

TEST(LineEditorSteps, ActionCodesOfTheKeys) {
  // A byte key that is neither is noted as dropped; an extended key, and
  // Ctrl-C, are no bytes of a text.
  struct {
    std::string key;
    int action;
    int dropped;
  } cases[] = {
      {kLeft, IN_LEFT, 0},   {kRight, IN_RIGHT, 0}, {kHome, IN_HOME, 0},
      {kEnd, IN_END, 0},     {kDel, IN_DEL, 0},     {kBs, IN_BS, 0},
      {kEnter, IN_ENTER, 0}, {kEsc, IN_ESC, 0},     {" ", ' ', 0},
      {"~", '~', 0},         {"a", 'a', 0},         {"\x7f", IN_NONE, 1},
      {"\x1f", IN_NONE, 1},  {"\t", IN_NONE, 1},    {kF1, IN_NONE, 0},
      {kUp, IN_NONE, 0},     {"\3", IN_NONE, 0},    {"\xff", IN_NONE, 1},
  };
  char buf[80] = "abc";
  for (const auto &c : cases) {
    fake::reset();
    fake::set_keys(c.key);
    in_state st = {18, 3, 255, 40, 3, 3, 0, 0, buf, 0, 0};
    testing::internal::CaptureStdout();
    int a = 0;
    ASSERT_EQ(fake::run([&] { a = in_gac(&st); }), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(a, c.action) << (int)(unsigned char)c.key.back();
    EXPECT_EQ(st.dropped, c.dropped ? IN_DROPPED_CHAR : 0)
        << (int)(unsigned char)c.key.back();
    EXPECT_EQ(st.dropped_key, c.dropped ? (unsigned char)c.key.back() : 0)
        << (int)(unsigned char)c.key.back();
  }
  // Extended keys come as 256 + scan code: F1 315, Up 328.
  fake::reset();
  fake::set_keys(kF1 + kUp);
  int f1 = 0, up = 0;
  fake::run([&] { f1 = key_get(), up = key_get(); });
  EXPECT_EQ(f1, 315);
  EXPECT_EQ(up, 328);
}

// The window may be at most 79 cells, the size of the redraw line.
TEST(LineEditorSteps, WideWindowIsHeldToTheRedrawLine) {
  edit_result r = edit(text(79), kEnter, 255, 200);
  ASSERT_EQ(r.status, -1);
  screen s(r.out);
  EXPECT_EQ(s.row_text(3, 18, 79), text(79));
  EXPECT_EQ(s.cells.count({3, 18 + 79}), 0u);
  EXPECT_EQ(r.buf, text(79));
}

}  // namespace
