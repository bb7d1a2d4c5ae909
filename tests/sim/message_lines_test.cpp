// A message on a terminal in lines of the screen, and the same message in
// a file as the one line that tools read.
#include "sim/message_lines.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include <sstream>
#include <string>

namespace {

const char kLong[] =
    "mcsprog: virtual card: warning: at89c52: lock bit 1 write with PROG low "
    "for 9.912 ms, beyond the 110 us maximum of tGLGH; written all the same "
    "(tGLGH: 1 of 1 lock bit 1 write, at 8.420632 s)";

// What the terminal's reader gets of one message written on it.
std::string on_a_terminal(const char *text) {
  int master, slave;
  struct termios raw;
  cfmakeraw(&raw);
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
    return "no pseudo-terminal";
  FILE *out = fdopen(slave, "w");
  sim::write_message(out, text);
  fclose(out);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
    got.append(buf, (size_t)n);
  close(master);
  return got;
}

std::string in_a_file(const char *text) {
  FILE *f = tmpfile();
  sim::write_message(f, text);
  rewind(f);
  std::string got;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
    got.append(buf, n);
  fclose(f);
  return got;
}

TEST(MessageLines, OnATerminalEveryLineFitsTheScreen) {
  std::string got = on_a_terminal(kLong);
  std::istringstream lines(got);
  std::string joined, line;
  int count = 0;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), (size_t)sim::MESSAGE_COLUMNS) << line;
    if (count++ > 0) {
      ASSERT_EQ(line.compare(0, 2, "  "), 0) << line;
      EXPECT_NE(line[2], ' ') << line;
      joined.append(" ").append(line, 2, std::string::npos);
    } else {
      joined = line;
    }
  }
  EXPECT_GE(count, 2);
  // Cut at blanks only: the words are the message's, in order.
  EXPECT_EQ(joined, kLong);
}

TEST(MessageLines, InAFileAMessageIsOneLine) {
  EXPECT_EQ(in_a_file(kLong), std::string(kLong) + "\n");
}

TEST(MessageLines, AShortMessageAndALongWordStayWhole) {
  EXPECT_EQ(on_a_terminal("mcsprog: short"), "mcsprog: short\n");
  std::string word(100, 'x');
  EXPECT_EQ(on_a_terminal(("a " + word + " b").c_str()),
            "a\n  " + word + "\n  b\n");
}

}  // namespace
