// What the fuzz targets share: the input cut into strings, a check that
// ends the run as a crash (so that libFuzzer keeps the input), and the
// programs' console output kept away from the fuzzer's own.
#ifndef TESTS_FUZZ_FUZZ_INPUT_H
#define TESTS_FUZZ_FUZZ_INPUT_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

namespace fuzz {

[[noreturn]] void check_failed(const char *what, const char *file, int line,
                               const std::string &detail);

// The input's pieces between NUL bytes (the last one need not end in one).
std::vector<std::string> split(const uint8_t *data, size_t size);

// An argument vector: the program's name, then the pieces of the input,
// each in an allocation of its own exact size so that a read past an
// argument's end is caught.
class arguments {
 public:
  arguments(const char *program, const uint8_t *data, size_t size);
  int argc() const { return (int)argv_.size() - 1; }
  char **argv() { return argv_.data(); }
  const std::vector<std::string> &pieces() const { return pieces_; }

 private:
  std::vector<std::string> pieces_;
  std::vector<std::unique_ptr<char[]>> storage_;
  std::vector<char *> argv_;
};

// True when text holds a terminator within its first size bytes.
bool terminated(const char *text, size_t size);

// Standard output to /dev/null: the programs print whole screens.
void quiet_stdout();

// Collects what the programs print between begin and end.
class captured_stdout {
 public:
  captured_stdout();
  ~captured_stdout();
  std::string text();  // what was printed so far

 private:
  FILE *saved_;
  FILE *stream_;
  char *data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace fuzz

#define FUZZ_CHECK(cond) FUZZ_CHECK_SAYS(cond, std::string())
#define FUZZ_CHECK_SAYS(cond, detail)                        \
  do {                                                       \
    if (!(cond))                                             \
      fuzz::check_failed(#cond, __FILE__, __LINE__, detail); \
  } while (0)

#endif
