#include "sim/chip_file.h"

#include <stdio.h>
#include <string.h>

namespace sim {

bool chip_file_load(const char *path, const char *chip, void *data,
                    size_t size) {
  FILE *f = fopen(path, "rb");
  if (!f)
    return false;
  char header[128], expect[128];
  snprintf(expect, sizeof expect, "all03 virtual chip %s %zu\n", chip, size);
  bool ok = fgets(header, sizeof header, f) && strcmp(header, expect) == 0;
  if (ok) {
    unsigned char buf[65536];
    ok = size <= sizeof buf && fread(buf, 1, size, f) == size;
    if (ok)
      memcpy(data, buf, size);
  }
  fclose(f);
  if (!ok)
    fprintf(stderr,
            "virtual card: %s does not hold a %s; the chip starts blank\n",
            path, chip);
  return ok;
}

bool chip_file_save(const char *path, const char *chip, const void *data,
                    size_t size) {
  FILE *f = fopen(path, "wb");
  bool ok = f != nullptr;
  if (ok) {
    ok = fprintf(f, "all03 virtual chip %s %zu\n", chip, size) > 0 &&
         fwrite(data, 1, size, f) == size;
    ok = (fclose(f) == 0) && ok;
  }
  if (!ok)
    fprintf(stderr, "virtual card: cannot write %s\n", path);
  return ok;
}

}  // namespace sim
