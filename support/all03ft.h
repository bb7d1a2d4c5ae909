// Image files with their name prompt, console flushing, the break keys and
// the interactive timing test.
#ifndef SUPPORT_ALL03FT_H
#define SUPPORT_ALL03FT_H

enum { NAME_SIZE = 256 };

int get_file_name(const char *prompt, char *name);
// Stores text in a name buffer; a text too long keeps its first
// NAME_SIZE - 1 characters.
void set_file_name(char *name, const char *text);
void read_file_to_buf(const char *prompt, char *name, void *buf, unsigned len,
                      int fill);
void write_buf_to_file(const char *prompt, char *name, const void *buf,
                       unsigned len);
void flush_out(void);
void disable_ctrl_c_break(void);
void enable_ctrl_c_break(void);
void test(void);
// The timing test's Elapsed and Error lines for e seconds.
void show_elapsed(double e);

#endif
