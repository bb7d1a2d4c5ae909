// The file-name prompt and its line editor on any offered name (the input
// up to its first NUL byte, as a command line can give one, up to 255
// characters) and any keys (the rest: a 0 byte and the next one make an
// extended key). What the editor draws must stay in its window on row 3,
// and the caller's name changes only on Enter, to at most 79 characters;
// a name typed with a key the editor did not take is refused as Esc is.
#include <ctype.h>
#include <string.h>

#include <memory>
#include <string>

#include "support/buffer_files.h"
#include "tests/fake/fake_platform.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

const char PROMPT[] = "ENTER FILE NAME:  ";
const int WINDOW_X = 18, WINDOW_Y = 3, WIDTH = 40, MAX_TEXT = 79;

std::string at(int x, int y) {
  return "\33[" + std::to_string(y) + ";" + std::to_string(x) + "H";
}

// A name refused for a key the editor did not take, or one too many: an
// error line after the prompt's newline that names the key (Tab, Ctrl-A
// to Ctrl-_, or its code), then the name as the window showed it, on
// lines of at most 79 columns, each byte that is no character 32 to 126
// as \xHH.
bool refusal_line(const std::string &tail) {
  static const char kError[] = "\n\n\b* ALL03 Error - File name refused, ";
  static const char *const kReasons[] = {"the prompt does not take the key ",
                                         "longer than 79 characters!\n"};
  if (tail.compare(0, strlen(kError), kError) != 0 || tail.back() != '\n')
    return false;
  size_t i = strlen(kError);
  if (tail.compare(i, strlen(kReasons[0]), kReasons[0]) == 0) {
    i += strlen(kReasons[0]);
    size_t end = tail.find("!\n", i);
    if (end == std::string::npos)
      return false;
    std::string key = tail.substr(i, end - i);
    bool ctrl = key.size() == 6 && key.compare(0, 5, "Ctrl-") == 0 &&
                key[5] >= 'A' && key[5] <= '_' && key[5] != 'I' &&
                key[5] != 'H' && key[5] != 'M' && key[5] != '[' &&
                key[5] != 'C';
    bool code = key.size() == 3 && key[2] == 'h' && key >= "7F" &&
                isxdigit((unsigned char)key[0]) &&
                isxdigit((unsigned char)key[1]);
    if (key != "Tab" && !ctrl && !code)
      return false;
    i = end + 2;
  } else if (tail.compare(i, strlen(kReasons[1]), kReasons[1]) == 0) {
    i += strlen(kReasons[1]);
  } else {
    return false;
  }
  for (size_t line = i; line < tail.size();) {
    size_t nl = tail.find('\n', line);
    if (nl - line > 79)
      return false;
    for (size_t k = line; k < nl; k++)
      if (tail[k] < 32 || tail[k] > 126)
        return false;
    line = nl + 1;
  }
  return true;
}

// The prompt once, then for each key the window whole and the cursor in it
// (or just right of it), then the newline of a finished prompt, and a
// line that refuses the name where it was not taken whole.
void check_screen(const std::string &out, bool finished) {
  std::string head = at(0, WINDOW_Y) + PROMPT;
  FUZZ_CHECK(out.compare(0, head.size(), head) == 0);
  size_t i = head.size();
  std::string window = at(WINDOW_X, WINDOW_Y);
  int redraws = 0;
  while (out.compare(i, window.size(), window) == 0) {
    i += window.size() + WIDTH;
    FUZZ_CHECK(i <= out.size());
    bool cursor = false;
    for (int c = 0; c <= WIDTH && !cursor; c++) {
      std::string s = at(WINDOW_X + c, WINDOW_Y);
      if (out.compare(i, s.size(), s) == 0) {
        cursor = true;
        i += s.size();
      }
    }
    FUZZ_CHECK_SAYS(cursor, out.substr(i, 16));
    redraws++;
  }
  FUZZ_CHECK(redraws > 0);
  std::string tail = out.substr(i);
  FUZZ_CHECK_SAYS(
      tail == (finished ? "\n" : "") || (finished && refusal_line(tail)),
      out.substr(i, 80));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::quiet_stdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const uint8_t *nul = (const uint8_t *)memchr(data, 0, size);
  size_t text_size = nul ? (size_t)(nul - data) : size;
  std::string offered((const char *)data, text_size);
  std::string keys;
  if (nul)
    keys.assign((const char *)nul + 1, size - text_size - 1);

  // The buffer in an allocation of its own size: a write past it is caught.
  std::unique_ptr<char[]> name(new char[NAME_SIZE]);
  set_file_name(name.get(), offered.c_str());
  std::string before = name.get();

  fake::reset();
  fake::set_keys(keys);
  int result = 0;
  std::string out;
  int r;
  {
    fuzz::captured_stdout capture;
    r = fake::run([&] { result = get_file_name(PROMPT, name.get()); });
    out = capture.text();
  }
  FUZZ_CHECK(r == -1 || r == -2);
  FUZZ_CHECK(fuzz::terminated(name.get(), NAME_SIZE));
  check_screen(out, r == -1);
  if (r == -2 || result == 27) {
    FUZZ_CHECK(name.get() == before);
    return 0;
  }
  FUZZ_CHECK(result == 13);
  FUZZ_CHECK(strlen(name.get()) <= (size_t)MAX_TEXT);
  return 0;
}
