// Memory images to and from disk: the raw bytes of the image, first byte
// first, no header, through untranslated streams so that every byte value
// passes unchanged; a load also takes Intel HEX and S-records. The user
// confirms or edits the file name first.
#include "support/buffer_files.h"

#include <stdio.h>
#include <string.h>

#include "platform/platform.h"
#include "support/image_read.h"
#include "support/keys.h"
#include "support/line_editor.h"

void set_file_name(char *name, const char *text) {
  strncpy(name, text, NAME_SIZE - 1);
  name[NAME_SIZE - 1] = 0;
}

int get_file_name(const char *prompt, char *name) {
  int r = inputstr(0, 3, prompt, name, NAME_SIZE - 1, 40);
  printf("\n");
  return r;
}

// A raw file shorter than the image leaves the fill byte in the rest; a
// longer one gives only its first len bytes. Intel HEX and S-records put
// their bytes at their addresses (support/image_read.h). A failed open
// leaves the image filled.
void read_file_to_buf(const char *prompt, char *name, void *buf, unsigned len,
                      int fill) {
  if (get_file_name(prompt, name) == KEY_ESC)
    return;
  memset(buf, fill & 0xFF, len);
  printf("Reading from disk...\n");
  FILE *f =
      plat_file_kind(name) == PLAT_FILE_OTHER ? NULL : plat_fopen(name, "rb");
  if (!f) {
    printf("Error opening file (%s)!\n", name);
    return;
  }
  read_image(f, name, buf, len, fill);
  fclose(f);
}

// The bytes of an image into an open stream, unbuffered so that the count
// shown is what the file took; the number written, and whether all of it
// was and the close succeeded.
static int write_all(FILE *f, const void *buf, unsigned len, size_t *n) {
  setvbuf(f, NULL, _IONBF, 0);
  *n = fwrite(buf, 1, len, f);
  int ok = *n == len;
  if (fclose(f) != 0)
    ok = 0;
  return ok;
}

// A save writes the whole image. A file is not cut open first: the image
// goes to a new file beside it, which takes its place only once every byte
// was written and the close succeeded, so that a failed save (a full disk)
// leaves the old file as it was. A device the user names on purpose is
// written in place; a directory, a FIFO or another device is refused.
void write_buf_to_file(const char *prompt, char *name, const void *buf,
                       unsigned len) {
  if (get_file_name(prompt, name) == KEY_ESC)
    return;
  printf("Writing to disk...\n");
  int kind = plat_file_kind(name);
  char new_name[NAME_SIZE + 32];
  int in_place = kind == PLAT_FILE_DEVICE;
  FILE *f = NULL;
  if (kind == PLAT_FILE_DEVICE)
    f = plat_fopen(name, "wb");
  else if (kind != PLAT_FILE_OTHER &&
           plat_new_file_name(name, new_name, sizeof new_name))
    f = plat_fopen(new_name, "wb");
  if (!f) {
    printf("Error opening file (%s)!\n", name);
    return;
  }
  size_t n;
  int ok = write_all(f, buf, len, &n);
  printf("Writed %d bytes of data\n", (int)n);
  if (!in_place && ok)
    ok = plat_replace_file(new_name, name);
  if (!in_place && !ok)
    plat_remove(new_name);
  if (!ok) {
    printf("Error writing file (%s)!\n", name);
    if (kind == PLAT_FILE_REGULAR)
      printf("The file %s is left as it was\n", name);
  }
}
