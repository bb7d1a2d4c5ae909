// Memory images to and from disk: the raw bytes of the image, first byte
// first, no header, through untranslated streams so that every byte value
// passes unchanged, or Intel HEX or S-records, which a load takes and a
// save to a records file writes. The user confirms or edits the file name
// first.
#include "support/buffer_files.h"

#include <stdio.h>
#include <string.h>

#include "platform/platform.h"
#include "support/hex_records.h"
#include "support/image_read.h"
#include "support/image_save.h"
#include "support/keys.h"
#include "support/line_editor.h"

void set_file_name(char *name, const char *text) {
  strncpy(name, text, NAME_SIZE - 1);
  name[NAME_SIZE - 1] = 0;
}

int is_shown_name_byte(int c) {
  return is_printable_key(c) || (c >= 0x80 && plat_code_page_names());
}

// The first key that the prompt did not take is named: Tab, Ctrl-U, or its
// code (7Fh, 82h). The name follows on lines of its own, none over 79
// columns: it may be longer than a line, and a byte shown as \xHH takes
// four.
void refuse_file_name(int why, int key, const char *name) {
  printf("\n\b* ALL03 Error - File name refused, ");
  if (!(why & REFUSED_NAME_CHAR))
    printf("longer than %d characters!\n", IN_MAX_TEXT);
  else if (!key)
    printf("a character the name prompt does not take!\n");
  else
    printf(key == '\t' ? "the prompt does not take the key Tab!\n"
           : key < ' ' ? "the prompt does not take the key Ctrl-%c!\n"
                       : "the prompt does not take the key %02Xh!\n",
           key < ' ' ? key + '@' : key);
  int column = 0;
  for (const char *c = name; *c; c++) {
    int shown = is_shown_name_byte((unsigned char)*c);
    int width = shown ? 1 : 4;
    column += width;
    if (column > IN_MAX_TEXT) {
      printf("\n");
      column = width;
    }
    printf(shown ? "%c" : "\\x%02x", (unsigned char)*c);
  }
  printf("\n");
}

int get_file_name(const char *prompt, char *name) {
  struct in_refusal refused;
  int r = inputstr_whole(0, 3, prompt, name, NAME_SIZE - 1, 40, &refused);
  printf("\n");
  if (r != IN_REFUSED)
    return r;
  refuse_file_name(refused.dropped, refused.key, refused.shown);
  return KEY_ESC;
}

// A raw file shorter than the image leaves the fill byte in the rest; a
// longer one gives only its first len bytes. Intel HEX and S-records put
// their bytes at their addresses (support/image_read.h). A failed open
// leaves the image filled.
void read_file_to_buf(const char *prompt, char *name, void *buf, unsigned len,
                      int fill, unsigned long alias) {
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
  read_image(f, name, buf, len, fill, alias);
  fclose(f);
}

// A save writes the whole image, as records where the file is a records
// file (support/image_save.h). The platform keeps the old file whole until
// the new content is complete (platform/platform.h); what is said is what
// is on the disk: a count only of the image's bytes that are in the file,
// an error only for what failed.
void write_buf_to_file(const char *prompt, char *name, const void *buf,
                       unsigned len) {
  if (get_file_name(prompt, name) == KEY_ESC)
    return;
  printf("Writing to disk...\n");
  int format = save_format(name);
  struct plat_content content;
  save_content(&content, format, buf, len);
  struct plat_save s;
  int r = plat_save_file(name, &content, &s);
  if (r == PLAT_SAVE_NO_FILE)
    printf("Error opening file (%s)!\n", name);
  if (r == PLAT_SAVED && format != HEX_NONE)
    say_records(format, 0, len - 1, 0);
  if (r == PLAT_SAVED || r == PLAT_SAVE_CUT)
    printf("Writed %d bytes of data\n", (int)saved_data(format, s.written));
  if (r >= PLAT_SAVE_CUT)
    printf("Error writing file (%s)!\n", name);
  if (r == PLAT_SAVE_NO_ROOM)
    printf("There is no room on the disk for it!\n");
  if ((r == PLAT_SAVE_KEPT || r == PLAT_SAVE_NO_ROOM) && s.existed)
    printf("The file %s is left as it was!\n", name);
  if (r == PLAT_SAVE_MOVED)
    printf("The file %s is left as it was, under the name %s!\n", name,
           s.other);
  else if (s.other[0])
    printf("Error removing file (%s)!\n", s.other);
}
