// Memory images to and from disk: the raw bytes of the image, first byte
// first, no header, through untranslated streams so that every byte value
// passes unchanged. The user confirms or edits the file name first.
#include <stdio.h>
#include <string.h>

#include "support/all03ft.h"
#include "support/keys.h"

void set_file_name(char *name, const char *text) {
  strncpy(name, text, NAME_SIZE - 1);
  name[NAME_SIZE - 1] = 0;
}

int get_file_name(const char *prompt, char *name) {
  int r = inputstr(0, 3, prompt, name, NAME_SIZE - 1, 40);
  printf("\n");
  return r;
}

// A file shorter than the image leaves the fill byte in the rest; a longer
// one gives only its first len bytes. A failed open leaves the image filled.
void read_file_to_buf(const char *prompt, char *name, void *buf, unsigned len,
                      int fill) {
  if (get_file_name(prompt, name) == KEY_ESC)
    return;
  memset(buf, fill & 0xFF, len);
  printf("Reading from disk...\n");
  FILE *f = fopen(name, "rb");
  if (!f) {
    printf("Error opening file (%s)!\n", name);
    return;
  }
  size_t n = fread(buf, 1, len, f);
  printf("Readed %d bytes of data\n", (int)n);
  // A read that stopped on an error, not at the end of the file, is a
  // failed load however many bytes came before it.
  int failed = ferror(f);
  fclose(f);
  if (failed)
    printf("Error reading file (%s)!\n", name);
}

// A save writes the whole image; a file of that name is cut to length 0
// first. The stream is unbuffered so that the count shown is what the file
// took. Fewer bytes than the image, or a close that fails, is a failed save
// (a full disk), never a success.
void write_buf_to_file(const char *prompt, char *name, const void *buf,
                       unsigned len) {
  if (get_file_name(prompt, name) == KEY_ESC)
    return;
  printf("Writing to disk...\n");
  FILE *f = fopen(name, "wb");
  if (!f) {
    printf("Error opening file (%s)!\n", name);
    return;
  }
  setvbuf(f, NULL, _IONBF, 0);
  size_t n = fwrite(buf, 1, len, f);
  printf("Writed %d bytes of data\n", (int)n);
  int failed = n != len;
  if (fclose(f) != 0)
    failed = 1;
  if (failed)
    printf("Error writing file (%s)!\n", name);
}
