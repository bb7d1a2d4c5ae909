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

// What a file opened for reading holds, compared with a file of chip with
// memories of size bytes: its memories are in data only when they match.
enum holding { OF_THE_CHIP, NO_CHIP_FILE, ANOTHER_CHIP, ANOTHER_SIZE };

holding load(FILE *f, const char *chip, void *data, size_t size, char *found,
             size_t found_size, size_t *got) {
  static unsigned char buf[MAX_MEMORY + 1];
  char expect[128];
  header(expect, sizeof expect, chip, size);
  found[0] = 0;
  bool head = fgets(found, (int)found_size, f) != nullptr;
  *got = head ? fread(buf, 1, size + 1, f) : 0;
  if (strcmp(found, expect) != 0)
    return strncmp(found, kHeaderStart, strlen(kHeaderStart)) == 0
               ? ANOTHER_CHIP
               : NO_CHIP_FILE;
  if (*got != size)
    return ANOTHER_SIZE;
  memcpy(data, buf, size);
  return OF_THE_CHIP;
}

}  // namespace

bool chip_file::write(const char *path, const char *chip, const void *data,
                      size_t size) {
  FILE *f = fopen(path, "wb");
  if (!f)
    return false;
  char head[128];
  header(head, sizeof head, chip, size);
  bool ok = fputs(head, f) >= 0 && fwrite(data, 1, size, f) == size;
  return (fclose(f) == 0) && ok;
}

bool chip_file::read(const char *path, const char *chip, void *data,
                     size_t size) {
  if (size > MAX_MEMORY)
    return false;
  FILE *f = fopen(path, "rb");
  if (!f)
    return false;
  char found[128];
  size_t got;
  holding h = load(f, chip, data, size, found, sizeof found, &got);
  fclose(f);
  return h == OF_THE_CHIP;
}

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
    if (!write(path, chip, data, size)) {
      snprintf(error, error_size, "ALL03_CHIP_FILE=%s: cannot be created (%s)",
               path, strerror(errno));
      return false;
    }
  } else if (!f) {
    snprintf(error, error_size, "ALL03_CHIP_FILE=%s: cannot be read (%s)", path,
             strerror(errno));
    return false;
  } else {
    char found[128];
    size_t got;
    holding h = load(f, chip, data, size, found, sizeof found, &got);
    fclose(f);
    found[strcspn(found, "\n")] = 0;
    if (h == ANOTHER_CHIP)
      snprintf(error, error_size,
               "ALL03_CHIP_FILE=%s: holds another chip (%s), not this %s; "
               "it is left as it is",
               path, found + strlen(kHeaderStart), chip);
    else if (h == NO_CHIP_FILE)
      snprintf(error, error_size,
               "ALL03_CHIP_FILE=%s: not a file of a virtual chip; it is "
               "left as it is",
               path);
    else if (h == ANOTHER_SIZE)
      snprintf(error, error_size,
               "ALL03_CHIP_FILE=%s: %s memories of %zu bytes, not %zu; it is "
               "left as it is",
               path, chip, got, size);
    if (h != OF_THE_CHIP)
      return false;
  }
  snprintf(path_, sizeof path_, "%s", path);
  snprintf(chip_, sizeof chip_, "%s", chip);
  size_ = size;
  kept_ = true;
  return true;
}

void chip_file::save(const void *data) const {
  if (kept_ && !write(path_, chip_, data, size_))
    fprintf(stderr, "virtual card: cannot write %s\n", path_);
}

}  // namespace sim
