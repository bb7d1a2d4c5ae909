// Keeps a virtual chip's memories in a file from one run to the next
// (ALL03_CHIP_FILE). The file is a header line naming the chip and the
// size, then the memories' raw bytes.
#ifndef SIM_CHIP_FILE_H
#define SIM_CHIP_FILE_H

#include <stddef.h>

namespace sim {

// Fills data from the file. Returns false, leaving data as it was, when the
// file is missing; a file of another chip or size is reported on standard
// error and also leaves data as it was.
bool chip_file_load(const char *path, const char *chip, void *data,
                    size_t size);
// Writes the file anew; reports on standard error when it cannot.
bool chip_file_save(const char *path, const char *chip, const void *data,
                    size_t size);

}  // namespace sim

#endif
