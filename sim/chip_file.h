// Keeps a virtual chip's memories in a file from one run to the next
// (ALL03_CHIP_FILE). The memories stay the chip's own, in the process;
// every byte the chip takes is written to the file at once, so that no way
// out of the program, a kill among them, loses it, and nothing another
// program does to the file can end this one (no file is mapped). The file
// is a header line naming the chip and the size, then the memories' raw
// bytes. One policy for every chip model: a missing file is made with the
// blank chip (whole, or not at all), a file of this chip is taken, and
// anything else is refused at once and never written: another chip's
// file, a file that is no chip file, one that cannot be written, a FIFO
// or a device, one that another program holds. A file that another
// program changes while this one runs (cut, overwritten, moved away or
// replaced) is let go as it is, and said. Every change goes through
// pc/file_change.h.
#ifndef SIM_CHIP_FILE_H
#define SIM_CHIP_FILE_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

namespace sim {

class chip_file {
 public:
  chip_file() { path_[0] = chip_[0] = why_[0] = 0; }

  // The memories (size bytes at memories, the chip's own) kept in the file
  // at path: a file of chip is read into them, a missing one first made
  // holding them (the blank chip). The file is locked for the run. False,
  // with the message, when the file cannot serve; it is then left as it
  // is.
  bool open(const char *path, const char *chip, uint8_t *memories, size_t size,
            char *error, size_t error_size);
  // True while the file is open.
  bool kept() const { return fd_ >= 0; }
  // The bytes at [at, at + n) of the memories changed: written to the
  // file at once.
  void stored(const void *at, size_t n);
  // The file still holds this run's memories at its name: the same file,
  // its size, its bytes. False, with the message, once when it does not
  // (another program changed it, or it cannot be written); the file is
  // then let go as it is.
  bool check(char *error, size_t error_size);
  // A start that failed: the file let go, and removed when this run made
  // it.
  void abandon(void);
  // The end of the run: the file looked at, on its disk, and let go.
  // False, with the message, when it does not hold the memories.
  bool close(char *error, size_t error_size);

  // The file's format, for whoever makes or reads one: a header line
  // "all03 virtual chip NAME SIZE\n", then the SIZE bytes of the memories.
  // Writes a file of chip with these memories; false when it cannot.
  static bool write(const char *path, const char *chip, const void *data,
                    size_t size);
  // Reads the memories (size bytes) of chip from the file at path; false,
  // data untouched, when it cannot be read or holds anything else.
  static bool read(const char *path, const char *chip, void *data, size_t size);

 private:
  bool take(int fd, const char *path, const char *chip, char *error,
            size_t error_size);
  bool look(size_t skip = 0, size_t n = 0);
  void lose(const char *what, int error = 0);
  int write_whole(void);

  int fd_ = -1;
  uint8_t *memories_ = nullptr;  // the chip's own
  size_t size_ = 0;
  size_t head_len_ = 0;
  bool made_ = false;  // this run made the file
  bool look_ = false;  // the file to be looked at before the next store
  bool lost_ = false;  // no longer this run's: said, never written again
  bool said_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  char path_[1024];
  char chip_[32];
  char why_[1400];  // why the file was let go
};

}  // namespace sim

#endif
