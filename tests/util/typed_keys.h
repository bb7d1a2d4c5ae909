// Keys the session tests type at the programs' menus and prompts.
#ifndef TESTS_UTIL_TYPED_KEYS_H
#define TESTS_UTIL_TYPED_KEYS_H

#include <string>

namespace keys {

// n backspaces: an offered file name taken back.
inline std::string bs(size_t n) { return std::string(n, '\b'); }

// A chip command: its key, Enter for the chip, Enter for the menu.
inline std::string cmd(char key) { return std::string(1, key) + "\r\r"; }

// The image file commands (keys 2 to 5) at their name prompt. Both start
// from the key and append: GCC 12 at -O3 takes a literal joined in front
// of a temporary string (an insert at 0) for an overlapping copy.
// The offered name of `offered` characters taken back (none: the name
// confirmed as offered), `name` typed, Enter for the name and Enter for
// the menu.
inline std::string file_cmd(char key, size_t offered = 0,
                            const std::string &name = "") {
  std::string k(1, key);
  k.append(offered, '\b').append(name).append("\r\r");
  return k;
}
// `typed` keys at the prompt, then Esc, and Enter for the menu.
inline std::string file_esc(char key, const std::string &typed) {
  std::string k(1, key);
  k.append(typed).append("\33\r");
  return k;
}

}  // namespace keys

#endif
