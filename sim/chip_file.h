// Keeps a virtual chip's memories in a file from one run to the next
// (ALL03_CHIP_FILE). The file is a header line naming the chip and the
// size, then the memories' raw bytes. One policy for every chip model: a
// missing file is created with the blank chip, a file of this chip is
// loaded, and anything else (another chip's file, a file that is no chip
// file, one that cannot be read or created) is refused at once and never
// written.
#ifndef SIM_CHIP_FILE_H
#define SIM_CHIP_FILE_H

#include <stddef.h>

namespace sim {

class chip_file {
 public:
  chip_file() : kept_(false), size_(0) { path_[0] = chip_[0] = 0; }

  // Loads data (size bytes) from path when it holds chip, or creates the
  // file with data as it is when it is missing. False, with the message,
  // when it holds anything else or cannot be read or created.
  bool open(const char *path, const char *chip, void *data, size_t size,
            char *error, size_t error_size);
  // Writes the memories back, when a file was opened; says on standard
  // error when it cannot.
  void save(const void *data) const;
  bool kept() const { return kept_; }

  // The file's format, for whoever makes or reads one: a header line
  // "all03 virtual chip NAME SIZE\n", then the SIZE bytes of the memories.
  // Writes a file of chip with these memories; false when it cannot.
  static bool write(const char *path, const char *chip, const void *data,
                    size_t size);
  // Reads the memories (size bytes) of chip from the file at path; false,
  // data untouched, when it cannot be read or holds anything else.
  static bool read(const char *path, const char *chip, void *data, size_t size);

 private:
  bool kept_;
  size_t size_;
  char path_[1024];
  char chip_[32];
};

}  // namespace sim

#endif
