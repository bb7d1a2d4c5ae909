// How wide the lines of a program's screen output are, as an ANSI console
// shows them: a CR or LF starts a line again, a backspace steps back, a
// cursor position (ESC [ row ; column H) moves to its column, ESC [ 2J
// homes the cursor, as ANSI.SYS does.
#ifndef TESTS_UTIL_LINE_WIDTH_H
#define TESTS_UTIL_LINE_WIDTH_H

#include <ctype.h>
#include <stdlib.h>

#include <string>

namespace line_width {

// The most columns any line reaches, and (when not null) the text of the
// first line that reaches them.
inline size_t widest(const std::string &out, std::string *widest_line) {
  size_t most = 0, column = 0, start = 0;
  for (size_t i = 0; i < out.size(); i++) {
    char c = out[i];
    if (c == '\n' || c == '\r') {
      column = 0;
      start = i + 1;
    } else if (c == '\b') {
      column -= column > 0;
    } else if (c == '\33' && i + 1 < out.size() && out[i + 1] == '[') {
      size_t end = i + 2;
      while (end < out.size() && !isalpha((unsigned char)out[end]))
        end++;
      std::string params = out.substr(i + 2, end - i - 2);
      if (end < out.size() && out[end] == 'H') {
        size_t semi = params.find(';');
        long x =
            semi == std::string::npos ? 0 : atol(params.c_str() + semi + 1);
        column = x > 1 ? (size_t)x - 1 : 0;
      } else if (end < out.size() && out[end] == 'J') {
        column = 0;
      }
      i = end;
      start = i + 1;
    } else {
      column++;
      if (column > most) {
        most = column;
        if (widest_line) {
          size_t nl = out.find_first_of("\r\n", i);
          *widest_line = out.substr(
              start, nl == std::string::npos ? std::string::npos : nl - start);
        }
      }
    }
  }
  return most;
}

}  // namespace line_width

#endif
