/* The DPMI 0.9 services of the 32-bit build: INT 2Fh AX=1687h finds the
   host and its mode-switch entry; INT 31h serves a protected-mode client.
   The #defines are shared with the real-mode start-up (stub.S). */
#ifndef PLATFORM_DOS32_DPMI_H
#define PLATFORM_DOS32_DPMI_H

#define DPMI_MULTIPLEX_INT 0x2F
#define DPMI_GET_ENTRY 0x1687  /* AX = 0: ES:DI entry, SI paragraphs */
#define DPMI_HOST_32BIT 0x01   /* BX bit: 32-bit clients are served */
#define DPMI_CLIENT_32BIT 0x01 /* AX at the entry: we are one */

#define DPMI_INT 0x31
#define DPMI_ALLOC_DESCRIPTORS 0x0000 /* CX of them: AX = first selector */
#define DPMI_FREE_DESCRIPTOR 0x0001   /* BX */
#define DPMI_SET_BASE 0x0007          /* BX, CX:DX linear base */
#define DPMI_SET_LIMIT 0x0008         /* BX, CX:DX limit */
#define DPMI_SET_RIGHTS 0x0009        /* BX, CL rights, CH 386 rights */
#define DPMI_ALLOC_DOS 0x0100       /* BX paragraphs: AX segment, DX selector */
#define DPMI_FREE_DOS 0x0101        /* DX selector */
#define DPMI_GET_REAL_VECTOR 0x0200 /* BL: CX:DX */
#define DPMI_SET_REAL_VECTOR 0x0201 /* BL, CX:DX */
#define DPMI_REAL_INT 0x0300        /* BL, BH = 0, CX = 0, ES:EDI call record */
#define DPMI_ALLOC_MEMORY 0x0501 /* BX:CX bytes: BX:CX linear, SI:DI handle */
#define DPMI_FREE_MEMORY 0x0502  /* SI:DI handle */

/* Access rights of our descriptors (CL), the DPL ORed in as bits 5-6, and
   the 386 byte (CH): byte-granular, 32-bit. */
#define DESC_CODE 0x9A /* present, code, readable */
#define DESC_DATA 0x92 /* present, data, writable, expands up */
#define DESC_DPL_SHIFT 5
#define DESC_386_32BIT 0x40

#define DPMI_CARRY 0x0001 /* in the flags of a real-mode call record */

#ifndef __ASSEMBLER__
#include <stddef.h>
#include <stdint.h>

/* Registers in and out of one INT 31h call. */
struct dpmi_regs {
  uint32_t eax, ebx, ecx, edx, esi, edi;
};
/* False when the host set the carry flag. */
bool dpmi_call(dpmi_regs *r);

/* The real-mode call record of function 0300h. */
struct real_regs {
  uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
  uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
} __attribute__((packed));
static_assert(sizeof(real_regs) == 0x32, "the call record is 50 bytes");

/* A real-mode interrupt through the host; false when the host could not
   make it (the service's own carry is in r->flags). */
bool real_int(uint8_t n, real_regs *r);

/* The transfer buffer (image.h): its real-mode segment, and copies to and
   from its start. */
uint16_t transfer_segment(void);
void transfer_put(const void *src, size_t n);
void transfer_get(void *dst, size_t n);
#endif

#endif
