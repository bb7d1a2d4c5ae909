/* The DOS and BIOS services the DOS builds call, their error codes, and
   the places in DOS's data they read: one list for the programs and for
   the emulated DOS machine that serves them (tools/dosmachine). Plain
   #defines: the 32-bit build's real-mode start-up, written in assembler,
   takes them too. */
#ifndef PLATFORM_DOS_DOS_SERVICES_H
#define PLATFORM_DOS_DOS_SERVICES_H

#define DOS_INT 0x21
#define DOS_KEY_NO_ECHO 0x07         /* console input, no echo, no Ctrl-C */
#define DOS_KEY_NO_ECHO_CHECKED 0x08 /* the same, Ctrl-C goes to INT 23h */
#define DOS_PRINT_STRING 0x09        /* DS:DX, up to a '$' */
#define DOS_SET_VECTOR 0x25
#define DOS_GET_VERSION 0x30 /* AL major, AH minor */
#define DOS_GET_VECTOR 0x35
#define DOS_FREE_SPACE                            \
  0x36 /* DL drive: AX sectors a cluster, BX free \
          clusters, CX bytes a sector */
#define DOS_CREATE 0x3C
#define DOS_OPEN 0x3D
#define DOS_CLOSE 0x3E
#define DOS_READ 0x3F
#define DOS_WRITE 0x40
#define DOS_SEEK 0x42
#define DOS_DELETE 0x41
#define DOS_ATTRIBUTES 0x43 /* AL = 00h get (in CX), 01h set (from CX) */
#define DOS_ATTRIBUTES_GET 0x00
#define DOS_ATTRIBUTES_SET 0x01
#define DOS_IOCTL 0x44 /* AL = 00h: device information in DX */
#define DOS_IOCTL_INFO 0x00
/* Bits of the device information: a device, not a file; and of a device,
   the console's input and output, the null device. */
#define DOS_INFO_DEVICE 0x80
#define DOS_INFO_CONSOLE_IN 0x01
#define DOS_INFO_CONSOLE_OUT 0x02
#define DOS_INFO_NUL 0x04
#define DOS_ALLOCATE 0x48
#define DOS_FREE_MEMORY 0x49
#define DOS_RESIZE 0x4A
#define DOS_EXIT 0x4C
#define DOS_RENAME 0x56      /* DS:DX old name, ES:DI new name */
#define DOS_CREATE_TEMP 0x5A /* DS:DX a directory; the name made appended */
#define DOS_CREATE_NEW 0x5B  /* as 3Ch, but fails where the name exists */

/* DOS error codes, in AX when a call sets the carry flag. */
#define DOS_ERR_FUNCTION 0x01
#define DOS_ERR_NOT_FOUND 0x02
#define DOS_ERR_PATH 0x03
#define DOS_ERR_TOO_MANY 0x04 /* no handle free */
#define DOS_ERR_DENIED 0x05   /* also: the name exists (56h), no entry free */
#define DOS_ERR_HANDLE 0x06
#define DOS_ERR_NO_MEMORY 0x08
#define DOS_ERR_BAD_BLOCK 0x09 /* a memory block that is none */
#define DOS_ERR_ACCESS_CODE 0x0C
#define DOS_ERR_EXISTS 0x50 /* 5Bh on a name that exists */
#define DOS_ERR_FAILED 0x53 /* a disk error that INT 24h answered Fail */

/* File attributes (43h); those a file keeps when it is replaced (one the
   program may write is no read-only one). */
#define DOS_ATTR_READ_ONLY 0x01
#define DOS_ATTR_HIDDEN 0x02
#define DOS_ATTR_SYSTEM 0x04
#define DOS_ATTR_VOLUME 0x08
#define DOS_ATTR_DIRECTORY 0x10
#define DOS_ATTR_ARCHIVE 0x20
#define DOS_ATTR_KEPT (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE)

#define DOS_TERMINATE_INT 0x22 /* where DOS returns when a program ends */
#define DOS_BREAK_INT 0x23     /* DOS calls it on Ctrl-C */
#define BIOS_BREAK_INT 0x1B    /* the BIOS calls it on Ctrl-Break */
#define DOS_CRITICAL_INT 0x24  /* DOS calls it on a disk error */

/* INT 24h as DOS calls it: AH bit 0 a write, bits 1-2 the area of the
   disk, bits 3-5 Fail, Retry and Ignore allowed; AL the drive; DI the
   error; the handler answers in AL. */
#define DOS_CRITICAL_WRITE 0x01
#define DOS_CRITICAL_FAIL_ALLOWED 0x08
#define DOS_CRITICAL_RETRY_ALLOWED 0x10
#define DOS_CRITICAL_IGNORE_ALLOWED 0x20
#define DOS_CRITICAL_WRITE_PROTECTED 0x00
#define DOS_CRITICAL_NOT_READY 0x02
#define DOS_CRITICAL_WRITE_FAULT 0x0A
#define DOS_CRITICAL_IGNORE 0
#define DOS_CRITICAL_RETRY 1
#define DOS_CRITICAL_ABORT 2
#define DOS_CRITICAL_FAIL 3

#define BIOS_TIME_INT 0x1A
#define BIOS_TIME_GET_TICKS 0x00 /* CX:DX ticks since midnight */

#define PSP_ENVIRONMENT 0x2C /* segment of the environment block */
#define PSP_TAIL 0x80        /* length byte, then the command tail */
#define PSP_PARAGRAPHS 0x10

#endif
