// An image file read into a memory image: Intel HEX or S-records when the
// file starts as records do (support/hex_records.h), raw bytes else.
#ifndef SUPPORT_IMAGE_READ_H
#define SUPPORT_IMAGE_READ_H

#include <stdio.h>

// Reads the open file f, named name, into the image of len bytes, which
// the caller has filled with the fill byte, and prints what came of it:
// the count of bytes that came from the file, or what is wrong, the image
// then holding only the fill byte again. alias: as hex_start's.
void read_image(FILE *f, const char *name, void *buf, unsigned len, int fill,
                unsigned long alias);

// The line that tells a records file's data, by the image's addresses from
// lowest to highest, and the file's where they lay offset higher there.
void say_records(int format, unsigned long lowest, unsigned long highest,
                 unsigned long offset);

#endif
