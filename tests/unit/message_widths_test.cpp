// Every line the programs can print fits an 80-column DOS screen: each
// string of the program logic and of the DOS platforms, adjacent literals
// joined as the compiler joins them, split at its line feeds, measured with
// each conversion at its widest (a name, %s, at none: the text around it
// must leave room for one). The sessions' screens are measured where they
// run (tests/scenarios, tests/dos).
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/util/session.h"

namespace {

const size_t kColumns = 79;

// The folders whose strings reach the DOS screen.
const char *const kFolders[] = {
    "all03",        "support",        "avrprog",       "mcsprog",
    "platform/dos", "platform/dos16", "platform/dos32"};

struct literal {
  std::string text;  // escapes taken as the compiler takes them
  int line;
};

int hex_digit(char c) {
  return isdigit((unsigned char)c) ? c - '0'
                                   : tolower((unsigned char)c) - 'a' + 10;
}

// The string literals of a C++ source, adjacent ones joined; comments and
// character literals passed over.
std::vector<literal> literals(const std::string &src) {
  std::vector<literal> found;
  int line = 1;
  bool joining = false;
  for (size_t i = 0; i < src.size(); i++) {
    char c = src[i];
    if (c == '\n') {
      line++;
    } else if (src.compare(i, 2, "//") == 0) {
      i = src.find('\n', i) - 1;
    } else if (src.compare(i, 2, "/*") == 0) {
      size_t end = src.find("*/", i);
      for (; i < end; i++)
        line += src[i] == '\n';
      i++;
    } else if (c == '\'') {
      for (i++; src[i] != '\''; i++)
        i += src[i] == '\\';
      joining = false;
    } else if (c == '"') {
      if (!joining)
        found.push_back({"", line});
      std::string &t = found.back().text;
      for (i++; src[i] != '"'; i++) {
        if (src[i] != '\\') {
          t += src[i];
          continue;
        }
        char e = src[++i];
        static const std::string kSimple = "ntrb\\\"'a",
                                 kMeant = "\n\t\r\b\\\"'\a";
        if (kSimple.find(e) != std::string::npos) {
          t += kMeant[kSimple.find(e)];
        } else if (e == 'x') {
          int v = 0;
          while (isxdigit((unsigned char)src[i + 1]))
            v = v * 16 + hex_digit(src[++i]);
          t += (char)v;
        } else {
          int v = 0;
          for (int n = 0; n < 3 && src[i] >= '0' && src[i] <= '7'; n++)
            v = v * 8 + src[i++] - '0';
          i--;
          t += (char)v;
        }
      }
      joining = true;
    } else if (!isspace((unsigned char)c)) {
      joining = false;
    }
  }
  return found;
}

// The widest line of a format, its conversions at their widest: 12 for %f,
// 4 for a hexadecimal number (a port, an address), 6 for another (a 16-bit
// int), a set width where it is more, 1 for %c, none for %s; the console's
// escapes and a backspace take no column.
size_t widest_line(const std::string &format, std::string *which) {
  size_t most = 0, column = 0, start = 0;
  for (size_t i = 0; i < format.size(); i++) {
    char c = format[i];
    if (c == '\n' || c == '\r') {
      column = 0;
      start = i + 1;
      continue;
    }
    if (c == '\b')
      continue;
    if (c == '\33') {  // ESC [, numbers (%d too) and ';', a letter
      for (i += 2; i < format.size(); i += format[i] == '%' ? 2 : 1)
        if (format[i] != '%' && format[i] != ';' &&
            !isdigit((unsigned char)format[i]))
          break;
      continue;
    }
    size_t end = c == '%' ? format.find_first_of("cdiuxXsfp%", i + 1)
                          : std::string::npos;
    if (end != std::string::npos) {
      std::string flags = format.substr(i + 1, end - i - 1);
      char kind = format[end];
      size_t width = kind == '%' || kind == 'c'   ? 1
                     : kind == 's'                ? 0
                     : kind == 'f'                ? 12
                     : kind == 'x' || kind == 'X' ? 4
                                                  : 6;
      size_t digits = flags.find_first_not_of("-+ #0");
      size_t set = digits == std::string::npos
                       ? 0
                       : strtoul(&flags[digits], nullptr, 10);
      column += set > width ? set : width;
      i = end;
    } else {
      column++;
    }
    if (column > most) {
      most = column;
      *which = format.substr(start, format.find('\n', start) - start);
    }
  }
  return most;
}

std::vector<std::string> sources() {
  std::vector<std::string> files;
  for (const char *folder : kFolders) {
    std::string dir = std::string(SOURCE_DIR) + "/" + folder;
    if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && (n.compare(n.size() - 4, 4, ".cpp") == 0 ||
                             n.compare(n.size() - 2, 2, ".h") == 0))
          files.push_back(std::string(folder) + "/" + n);
      }
      closedir(d);
    }
  }
  return files;
}

TEST(MessageWidths, NoLineOfTheProgramsIsWiderThan79Columns) {
  std::vector<std::string> files = sources();
  ASSERT_GT(files.size(), 30u);
  size_t strings = 0;
  for (const std::string &f : files) {
    for (const literal &l :
         literals(session::read_file(std::string(SOURCE_DIR) + "/" + f))) {
      strings++;
      std::string which;
      EXPECT_LE(widest_line(l.text, &which), kColumns)
          << f << ":" << l.line << ": " << which;
    }
  }
  EXPECT_GT(strings, 200u);
}

// The measure itself: the widest line of a format, the conversions at
// their widest.
TEST(MessageWidths, ConversionsAtTheirWidest) {
  std::string which;
  EXPECT_EQ(widest_line("\n\b* ALL03 Error - at %04x!\n", &which), 24u);
  EXPECT_EQ(which, "\b* ALL03 Error - at %04x!");
  EXPECT_EQ(widest_line("Writed %d bytes\nab", &which), 19u);
  EXPECT_EQ(widest_line("\33[%d;%dH%s%c%%\33[2J%8d", &which), 10u);
  EXPECT_EQ(widest_line("%f\r12", &which), 12u);
  std::vector<literal> l = literals(
      "a = \"x\\x41\" /* \"no\" */\n  \"\\33[2J\\n\";  // \"no\"\nc('\"');"
      " \"\\\"\"");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].text, "xA\33[2J\n");
  EXPECT_EQ(l[1].text, "\"");
  EXPECT_EQ(l[1].line, 3);
}

}  // namespace
