/* Small-model DOS .EXE: a 32-byte MZ header without relocations, the code
   segment (CS = the load segment, offsets from 0), then the data segment
   (offsets from 0 again) with the initialised data; the zeroed data, the
   heap and the stack follow in memory only. SS = DS = ES = the data
   segment, SP near its 64 KB top. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_RESERVE = 0x2000;   /* bytes kept for the stack below 64 KB */
HEAP_MINIMUM = 0x1000;    /* stdio buffers and number conversions */
STACK_TOP = 0xFFFC;

SECTIONS
{
  .header 0 : AT(0)
  {
    SHORT(0x5A4D)                          /* "MZ" */
    SHORT(__file_size % 512)               /* bytes in the last page */
    SHORT((__file_size + 511) / 512)       /* pages */
    SHORT(0)                               /* relocations */
    SHORT(2)                               /* header paragraphs */
    SHORT(__extra_paragraphs)              /* minimum allocation */
    SHORT(__extra_paragraphs)              /* maximum allocation */
    SHORT(__data_paragraph)                /* SS */
    SHORT(STACK_TOP)                       /* SP */
    SHORT(0)                               /* checksum */
    SHORT(_start)                          /* IP */
    SHORT(0)                               /* CS */
    SHORT(0x1C)                            /* relocation table */
    SHORT(0)                               /* overlay */
    LONG(0)
  }

  .text 0 : AT(32)
  {
    KEEP(*(.text.start))
    *(.text .text.*)
    . = ALIGN(16);
  }
  __code_size = SIZEOF(.text);

  .data 0 : AT(32 + SIZEOF(.text))
  {
    *(.rodata .rodata.*)
    *(.data .data.*)
    __ctors_start = .;
    *(.init_array .init_array.* .ctors .ctors.*)
    __ctors_end = .;
    . = ALIGN(4);
  }
  __data_size = SIZEOF(.data);

  .bss (NOLOAD) : AT(32 + SIZEOF(.text) + SIZEOF(.data))
  {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }

  __heap_start = __bss_end;
  __heap_end = 0x10000 - STACK_RESERVE;
  __data_paragraph = SIZEOF(.text) / 16;
  __file_size = 32 + SIZEOF(.text) + SIZEOF(.data);
  __extra_paragraphs = (0x10000 - SIZEOF(.data) + 15) / 16;

  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}

ASSERT(__ctors_start == __ctors_end, "no global constructors in this build")
ASSERT(__bss_end + HEAP_MINIMUM <= __heap_end, "the data segment is full")
ASSERT(SIZEOF(.text) <= 0x10000, "the code segment is full")
