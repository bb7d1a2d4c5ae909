// The screen of a terminal that a program's output was shown on: a VT
// terminal of libvterm's, as a terminal emulator draws it, so that tests
// see where the text landed, not only which bytes were written.
#ifndef TESTS_UTIL_TERMINAL_SCREEN_H
#define TESTS_UTIL_TERMINAL_SCREEN_H

#include <string>
#include <vector>

struct VTerm;

namespace terminal {

class screen {
 public:
  explicit screen(int rows = 25, int columns = 80);
  ~screen();
  screen(const screen &) = delete;
  screen &operator=(const screen &) = delete;

  // Output as the terminal receives it, in any pieces.
  void feed(const std::string &bytes);
  // Each row as shown, blanks at its end left out, then the cursor's row
  // and column (from 1), as one text to compare and to show.
  std::string picture() const;

 private:
  VTerm *vt_;
  int rows_, columns_;
};

}  // namespace terminal

#endif
