// The chip file's header and the load-or-create policy.
#include "sim/chip_file.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

namespace sim {
namespace {

const char kHeaderStart[] = "all03 virtual chip ";
enum { MAX_MEMORY = 65536 };

void header(char *text, size_t size, const char *chip, size_t bytes) {
  snprintf(text, size, "%s%s %zu\n", kHeaderStart, chip, bytes);
}

bool write_file(const char *path, const char *chip, const void *data,
                size_t size) {
  FILE *f = fopen(path, "wb");
  if (!f)
    return false;
  char head[128];
  header(head, sizeof head, chip, size);
  bool ok = fputs(head, f) >= 0 && fwrite(data, 1, size, f) == size;
  return (fclose(f) == 0) && ok;
}

}  // namespace

bool chip_file::open(const char *path, const char *chip, void *data,
                     size_t size, char *error, size_t error_size) {
  kept_ = false;
  if (strlen(path) >= sizeof path_ || strlen(chip) >= sizeof chip_ ||
      size > MAX_MEMORY) {
    snprintf(error, error_size, "ALL03_CHIP_FILE=%s: name too long", path);
    return false;
  }
  FILE *f = fopen(path, "rb");
  struct stat st;
  if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(f);
    snprintf(error, error_size, "ALL03_CHIP_FILE=%s: is a directory", path);
    return false;
  }
  if (!f && errno == ENOENT) {
    if (!write_file(path, chip, data, size)) {
      snprintf(error, error_size, "ALL03_CHIP_FILE=%s: cannot be created (%s)",
               path, strerror(errno));
      return false;
    }
  } else if (!f) {
    snprintf(error, error_size, "ALL03_CHIP_FILE=%s: cannot be read (%s)", path,
             strerror(errno));
    return false;
  } else {
    char found[128] = "", expect[128];
    header(expect, sizeof expect, chip, size);
    static unsigned char buf[MAX_MEMORY + 1];
    bool head = fgets(found, sizeof found, f) != nullptr;
    size_t got = head ? fread(buf, 1, size + 1, f) : 0;
    fclose(f);
    if (strcmp(found, expect) != 0) {
      bool other_chip = strncmp(found, kHeaderStart, strlen(kHeaderStart)) == 0;
      found[strcspn(found, "\n")] = 0;
      if (other_chip)
        snprintf(error, error_size,
                 "ALL03_CHIP_FILE=%s: holds another chip (%s), not this %s; "
                 "it is left as it is",
                 path, found + strlen(kHeaderStart), chip);
      else
        snprintf(error, error_size,
                 "ALL03_CHIP_FILE=%s: not a file of a virtual chip; it is "
                 "left as it is",
                 path);
      return false;
    }
    if (got != size) {
      snprintf(error, error_size,
               "ALL03_CHIP_FILE=%s: %s memories of %zu bytes, not %zu; it is "
               "left as it is",
               path, chip, got, size);
      return false;
    }
    memcpy(data, buf, size);
  }
  snprintf(path_, sizeof path_, "%s", path);
  snprintf(chip_, sizeof chip_, "%s", chip);
  size_ = size;
  kept_ = true;
  return true;
}

void chip_file::save(const void *data) const {
  if (kept_ && !write_file(path_, chip_, data, size_))
    fprintf(stderr, "virtual card: cannot write %s\n", path_);
}

}  // namespace sim
