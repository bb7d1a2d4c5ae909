// Memory images to and from files (raw, Intel HEX, S-records), with the
// file-name prompt before each transfer.
#ifndef SUPPORT_BUFFER_FILES_H
#define SUPPORT_BUFFER_FILES_H

enum { NAME_SIZE = 256 };

// The name prompt. A name it could not take whole (a key typed that is no
// character it takes, a character past its 79th) is refused with a line
// that shows it, and the prompt then ends as Esc ends it.
int get_file_name(const char *prompt, char *name);
// Why a name cannot be shown whole: a byte the prompt does not show, more
// characters than it holds (the reasons of support/line_editor.h).
enum { REFUSED_NAME_CHAR = 1, REFUSED_NAME_LONG = 2 };
// That refusal, for why (either reason or both), naming the key typed that
// the prompt did not take (0: none typed, a name of the command line): an
// error line, then the name, each byte that the prompt does not show as
// \xHH.
void refuse_file_name(int why, int key, const char *name);
// A byte that the name prompt shows as it is: a character 32 to 126, and
// on a platform whose names take them (DOS) the code page's 80h to FFh.
int is_shown_name_byte(int c);
// Stores text in a name buffer; a text too long keeps its first
// NAME_SIZE - 1 characters.
void set_file_name(char *name, const char *text);
// alias (0: none): where a toolchain keeps this memory in its own address
// space; records there and above are taken from it as address 0.
void read_file_to_buf(const char *prompt, char *name, void *buf, unsigned len,
                      int fill, unsigned long alias);
void write_buf_to_file(const char *prompt, char *name, const void *buf,
                       unsigned len);

#endif
