// A memory image as a save's content (platform/platform.h): its raw bytes,
// or Intel HEX or S-records when the file is one of those.
#ifndef SUPPORT_IMAGE_SAVE_H
#define SUPPORT_IMAGE_SAVE_H

#include "platform/platform.h"

// The format (HEX_NONE, HEX_INTEL, HEX_MOTOROLA of support/hex_records.h)
// a save to name writes: that of the records the file already holds, else
// that of its name's ending (.hex and .ihx, .srec, .s19, .s28, .s37 and
// .mot, in any case), else raw.
int save_format(const char *name);

// The content of the whole image of len bytes in the format: for records,
// 16 data bytes a record and the end record, each line ended as the
// platform ends text lines. Records have 16-bit addresses: len is 64 KB at
// most (every image is; the largest, mcsprog's, is 16 KB). One content at
// a time: a records content keeps its place in the text here.
void save_content(struct plat_content *content, int format, const void *buf,
                  unsigned len);

// How many of the image's bytes the first written bytes of the content
// hold in whole lines.
unsigned long saved_data(int format, unsigned long written);

#endif
