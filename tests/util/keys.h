// Keys the session tests type at the programs' menus and prompts.
#ifndef TESTS_UTIL_KEYS_H
#define TESTS_UTIL_KEYS_H

#include <string>

namespace keys {

// n backspaces: an offered file name taken back.
inline std::string bs(size_t n) { return std::string(n, '\b'); }

// A chip command: its key, Enter for the chip, Enter for the menu.
inline std::string cmd(char key) { return std::string(1, key) + "\r\r"; }

}  // namespace keys

#endif
