/* The 32-bit program's .EXE: a 32-byte MZ header without relocations, the
   real-mode start-up (stub.S: code, data and stack in one segment, CS = SS
   = the load segment), then the program image (dos32.ld), which DOS loads
   with it and the start-up copies into the memory the DPMI host gives.
   DOS gives the largest block (maximum allocation FFFFh); the start-up
   keeps what the load module needs. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(stub_start)

SECTIONS
{
  .header 0 : AT(0)
  {
    SHORT(0x5A4D)                          /* "MZ" */
    SHORT(__file_size % 512)               /* bytes in the last page */
    SHORT((__file_size + 511) / 512)       /* pages */
    SHORT(0)                               /* relocations */
    SHORT(2)                               /* header paragraphs */
    SHORT(0)                               /* minimum allocation */
    SHORT(0xFFFF)                          /* maximum allocation */
    SHORT(0)                               /* SS */
    SHORT(stack_top)                       /* SP */
    SHORT(0)                               /* checksum */
    SHORT(stub_start)                      /* IP */
    SHORT(0)                               /* CS */
    SHORT(0x1C)                            /* relocation table */
    SHORT(0)                               /* overlay */
    LONG(0)
  }

  .stub 0 : AT(32)
  {
    *(.stub)
    . = ALIGN(16);
  }

  /* The image, given to ld as a binary file. */
  .image SIZEOF(.stub) : AT(32 + SIZEOF(.stub))
  {
    image = .;
    *(.data)
  }

  __file_size = 32 + SIZEOF(.stub) + SIZEOF(.image);
  __keep_paragraphs = 0x10 + (SIZEOF(.stub) + SIZEOF(.image) + 15) / 16;

  /DISCARD/ : { *(.text) *(.bss) *(.note*) *(.comment) }
}

ASSERT(SIZEOF(.stub) + 0x20 <= 0x10000, "the start-up's segment is full")
/* The emulated DOS machine tells this build by the image right above the
   start-up's stack (tools/dosmachine/board/loader.cpp). */
ASSERT(stack_top == SIZEOF(.stub), "the image must lie above the stack")
