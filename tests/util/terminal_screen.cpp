#include "tests/util/terminal_screen.h"

#include <vterm.h>

namespace terminal {

screen::screen(int rows, int columns)
    : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  vterm_set_utf8(vt_, 1);
  vterm_screen_reset(vterm_obtain_screen(vt_), 1);
}

screen::~screen() { vterm_free(vt_); }

void screen::feed(const std::string &bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

std::string screen::picture() const {
  VTermScreen *s = vterm_obtain_screen(vt_);
  std::string all;
  for (int row = 0; row < rows_; row++) {
    std::string line;
    for (int col = 0; col < columns_; col++) {
      VTermScreenCell cell;
      vterm_screen_get_cell(s, VTermPos{row, col}, &cell);
      uint32_t c = cell.chars[0];
      line += c == 0 ? ' ' : c < 0x80 ? (char)c : '?';
    }
    line.erase(line.find_last_not_of(' ') + 1);
    all += line + "\n";
  }
  VTermPos at;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &at);
  return all + "cursor at row " + std::to_string(at.row + 1) + ", column " +
         std::to_string(at.col + 1) + "\n";
}

}  // namespace terminal
