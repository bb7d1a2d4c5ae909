/* The header at offset 0 of the 32-bit program image, which the real-mode
   start-up (stub.S) reads to load the program and fills in before it jumps
   there. The linker script (dos32.ld) lays it out in this order. */
#ifndef PLATFORM_DOS32_IMAGE_H
#define PLATFORM_DOS32_IMAGE_H

#define IMAGE_ENTRY 0x00        /* dword: offset of _start */
#define IMAGE_FILE_SIZE 0x04    /* dword: bytes of header, code and data */
#define IMAGE_MEMORY 0x08       /* dword: bytes of memory, the stack's top */
#define IMAGE_PSP 0x0C          /* word: the PSP's selector */
#define IMAGE_STUB_CS 0x0E      /* word: the start-up's code selector */
#define IMAGE_STUB_EXIT 0x10    /* word: where the start-up takes the exit */
#define IMAGE_STUB_SEG 0x12     /* word: the start-up's real-mode segment */
#define IMAGE_BREAK_IRET 0x14   /* word: real-mode handler, an IRET */
#define IMAGE_BREAK_FLAG 0x16   /* word: real-mode handler noting the key */
#define IMAGE_TRANSFER_SEG 0x18 /* word: the transfer buffer's segment */
#define IMAGE_TRANSFER_SEL 0x1A /* word: and its selector */
#define IMAGE_CRITICAL 0x1C     /* word: real-mode INT 24h handler, Fail */
#define IMAGE_HEADER_SIZE 0x20  /* with a word to keep it dword-aligned */

/* The transfer buffer in conventional memory, for what DOS and the BIOS
   read and write in memory: file names and file data. */
#define TRANSFER_PARAGRAPHS 0x100

#ifndef __ASSEMBLER__
#include <stdint.h>

struct image_header {
  uint32_t entry, file_size, memory;
  uint16_t psp, stub_cs, stub_exit, stub_seg, break_iret, break_flag;
  uint16_t transfer_seg, transfer_sel, critical, unused;
};
static_assert(sizeof(image_header) == IMAGE_HEADER_SIZE, "header layout");
extern "C" const image_header __image_header;
#endif

#endif
