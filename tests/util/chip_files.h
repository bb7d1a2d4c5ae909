// The virtual chips' files as the tests make and read them: the memories
// each file keeps, written and read by the simulator's own chip file
// (sim/chip_file.h), so that the file's format stands in one place.
#ifndef TESTS_UTIL_CHIP_FILES_H
#define TESTS_UTIL_CHIP_FILES_H

#include <stddef.h>

#include <string>

namespace chip_files {

// The flash's bytes of a chip as ALL03_CHIP names it; 0 for none known.
size_t flash_bytes(const std::string &chip);
// All its memories' bytes in its file: the flash first, then the
// AT90S8515's EEPROM, fuse and lock bytes, or an AT89C5x's lock byte.
size_t memory_bytes(const std::string &chip);

// Makes the file at path the chip's, holding these memories.
bool write(const std::string &path, const std::string &chip,
           const std::string &memories);
// The memories that the file at path holds; false when it is no file of
// that chip or its memories are not of that size.
bool read(const std::string &path, const std::string &chip,
          std::string *memories);

}  // namespace chip_files

#endif
