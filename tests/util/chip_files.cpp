#include "tests/util/chip_files.h"

#include <string.h>

#include "sim/chip_file.h"

namespace chip_files {
namespace {

// Each kind of chip as its file holds it: every AT90S8515 part keeps the
// one chip's file, each AT89C5x part (the low-voltage and the faulty ones
// too) a file of its own name.
const struct chip_kind {
  const char *name;     // ALL03_CHIP begins with it
  const char *file_as;  // the chip its file names, or null: ALL03_CHIP's
  size_t flash, memories;
} kChips[] = {
    {"at90s8515", "at90s8515", 8192, 8192 + 512 + 2},
    {"at89c51", nullptr, 4096, 4096 + 1},
    {"at89c52", nullptr, 8192, 8192 + 1},
    {"at89c55", nullptr, 20480, 20480 + 1},
};

const chip_kind *kind_of(const std::string &chip) {
  for (const chip_kind &k : kChips)
    if (chip.compare(0, strlen(k.name), k.name) == 0)
      return &k;
  return nullptr;
}

std::string file_as(const std::string &chip) {
  const chip_kind *k = kind_of(chip);
  return k && k->file_as ? k->file_as : chip;
}

}  // namespace

size_t flash_bytes(const std::string &chip) {
  const chip_kind *k = kind_of(chip);
  return k ? k->flash : 0;
}

size_t memory_bytes(const std::string &chip) {
  const chip_kind *k = kind_of(chip);
  return k ? k->memories : 0;
}

bool write(const std::string &path, const std::string &chip,
           const std::string &memories) {
  return sim::chip_file::write(path.c_str(), file_as(chip).c_str(),
                               memories.data(), memories.size());
}

bool read(const std::string &path, const std::string &chip,
          std::string *memories) {
  std::string m(memory_bytes(chip), '\0');
  if (m.empty() || !sim::chip_file::read(path.c_str(), file_as(chip).c_str(),
                                         &m[0], m.size()))
    return false;
  *memories = m;
  return true;
}

}  // namespace chip_files
