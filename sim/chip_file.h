// Keeps a virtual chip's memories in a file from one run to the next
// (ALL03_CHIP_FILE), as the chip's own memory: the file is mapped, so that
// whatever the chip takes is in the file at once and no way out of the
// program, a kill among them, loses it. The file is a header line naming
// the chip and the size, then the memories' raw bytes. One policy for
// every chip model: a missing file is created with the blank chip (whole,
// or not at all), a file of this chip is taken, and anything else is
// refused at once and never written: another chip's file, a file that is
// no chip file, one that cannot be written, a FIFO or a device, one that
// another program holds.
#ifndef SIM_CHIP_FILE_H
#define SIM_CHIP_FILE_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

namespace sim {

class chip_file {
 public:
  chip_file() { path_[0] = chip_[0] = 0; }

  // The memories (size bytes) of chip in the file at path, where every
  // store reaches the file; a missing file is first created holding blank.
  // The file is locked for the run. Null, with the message, when the file
  // cannot serve; it is then left as it is.
  uint8_t *open(const char *path, const char *chip, const void *blank,
                size_t size, char *error, size_t error_size);
  // True while the file is open.
  bool kept() const { return memories_ != nullptr; }
  // The file is still the one at its name. False, with the message, when
  // another file was put there or it was removed: this run's memories are
  // then in no file of that name.
  bool at_its_name(char *error, size_t error_size) const;
  // The end of the run: the memories copied to keep (size bytes), written
  // out and the file let go. False, with the message, when the file may
  // not hold them: a write that failed, or a file no longer at its name.
  bool close(void *keep, char *error, size_t error_size);

  // The file's format, for whoever makes or reads one: a header line
  // "all03 virtual chip NAME SIZE\n", then the SIZE bytes of the memories.
  // Writes a file of chip with these memories; false when it cannot.
  static bool write(const char *path, const char *chip, const void *data,
                    size_t size);
  // Reads the memories (size bytes) of chip from the file at path; false,
  // data untouched, when it cannot be read or holds anything else.
  static bool read(const char *path, const char *chip, void *data, size_t size);

 private:
  bool take(int fd, const char *path, const char *chip, size_t size,
            char *error, size_t error_size);

  int fd_ = -1;
  uint8_t *map_ = nullptr;       // the whole file
  uint8_t *memories_ = nullptr;  // after its header
  size_t map_size_ = 0;
  size_t size_ = 0;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  char path_[1024];
  char chip_[32];
};

}  // namespace sim

#endif
