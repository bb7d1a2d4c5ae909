// Image files and their name prompt (to be built).
#include "support/all03ft.h"

int get_file_name(const char *prompt, char *name) {
  (void)prompt;
  (void)name;
  return 27;
}

void read_file_to_buf(const char *prompt, char *name, void *buf, unsigned len,
                      int fill) {
  (void)prompt, (void)name, (void)buf, (void)len, (void)fill;
}

void write_buf_to_file(const char *prompt, char *name, const void *buf,
                       unsigned len) {
  (void)prompt, (void)name, (void)buf, (void)len;
}
