// Memory images to and from raw files, with the file-name prompt before
// each transfer.
#ifndef SUPPORT_BUFFER_FILES_H
#define SUPPORT_BUFFER_FILES_H

enum { NAME_SIZE = 256 };

int get_file_name(const char *prompt, char *name);
// Stores text in a name buffer; a text too long keeps its first
// NAME_SIZE - 1 characters.
void set_file_name(char *name, const char *text);
void read_file_to_buf(const char *prompt, char *name, void *buf, unsigned len,
                      int fill);
void write_buf_to_file(const char *prompt, char *name, const void *buf,
                       unsigned len);

#endif
