/* The 32-bit program image: the header of image.h at offset 0, the code,
   then the data; the zeroed data, the heap and the stack follow in memory
   only. The code and data selectors share one base, so that offsets from
   0 address all of it. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

HEAP_SIZE = 0x10000;   /* stdio buffers and number conversions */
STACK_SIZE = 0x10000;

SECTIONS
{
  .header 0 :
  {
    __image_header = .;
    LONG(_start)             /* entry */
    LONG(__file_size)        /* bytes of header, code and data */
    LONG(__memory_size)      /* bytes of memory, the stack's top */
    SHORT(0) SHORT(0) SHORT(0) SHORT(0) SHORT(0) SHORT(0)
    SHORT(0) SHORT(0) SHORT(0) SHORT(0) /* filled in by the start-up */
  }

  .text ALIGN(16) :
  {
    KEEP(*(.text.start))
    *(.text .text.*)
    . = ALIGN(16);
  }

  .data ALIGN(16) :
  {
    *(.rodata .rodata.*)
    *(.data .data.*)
    __ctors_start = .;
    *(.init_array .init_array.* .ctors .ctors.*)
    __ctors_end = .;
    . = ALIGN(16);
  }
  __file_size = .;

  .bss (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }

  __heap_start = __bss_end;
  __heap_end = __heap_start + HEAP_SIZE;
  __memory_size = __heap_end + STACK_SIZE;

  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}

ASSERT(SIZEOF(.header) == 0x20, "the header of image.h")
ASSERT(__ctors_start == __ctors_end, "no global constructors in this build")
ASSERT(__memory_size < 0x100000, "byte-granular descriptors reach 1 MB")
