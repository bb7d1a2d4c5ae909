#include "tests/fuzz/fuzz_input.h"

#include <stdlib.h>
#include <string.h>

namespace fuzz {

void check_failed(const char *what, const char *file, int line,
                  const std::string &detail) {
  fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  if (!detail.empty())
    fprintf(stderr, "  %s\n", detail.c_str());
  abort();
}

std::vector<std::string> split(const uint8_t *data, size_t size) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= size; i++) {
    if (i == size || data[i] == 0) {
      if (i > start || i < size)
        out.emplace_back((const char *)data + start, i - start);
      start = i + 1;
    }
  }
  return out;
}

arguments::arguments(const char *program, const uint8_t *data, size_t size)
    : pieces_(split(data, size)) {
  auto keep = [this](const std::string &s) {
    storage_.emplace_back(new char[s.size() + 1]);
    memcpy(storage_.back().get(), s.c_str(), s.size() + 1);
    argv_.push_back(storage_.back().get());
  };
  keep(program);
  for (const std::string &p : pieces_)
    keep(p);
  argv_.push_back(nullptr);
}

bool terminated(const char *text, size_t size) {
  return memchr(text, 0, size) != nullptr;
}

void quiet_stdout() {
  if (!freopen("/dev/null", "w", stdout))
    abort();
}

captured_stdout::captured_stdout() : saved_(stdout) {
  fflush(stdout);
  stream_ = open_memstream(&data_, &size_);
  if (!stream_)
    abort();
  stdout = stream_;
}

captured_stdout::~captured_stdout() {
  stdout = saved_;
  fclose(stream_);
  free(data_);
}

std::string captured_stdout::text() {
  fflush(stream_);
  return std::string(data_, size_);
}

}  // namespace fuzz
