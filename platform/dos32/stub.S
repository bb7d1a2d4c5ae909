/* Real-mode start-up of the 32-bit DOS programs, which are DPMI 0.9
   clients. DOS loads this with the program image right behind it; after
   refusing a CPU older than a 386 (platform/dos/need_386.h) it finds
   the DPMI host (INT 2Fh AX=1687h), gives it its private data from DOS
   memory, switches to protected mode as a 32-bit client, gets memory and
   descriptors for the program and the transfer buffer through INT 31h,
   copies the image there and jumps to it. The program comes back here to
   end: everything is given back and DOS service 4Ch takes the status.
   One segment holds this code, its data and its stack; it stays in
   conventional memory while the program runs, with the real-mode break
   and critical-error handlers. */
#include "platform/dos/dos_services.h"
#include "platform/dos32/dpmi.h"
#include "platform/dos/need_386.h"
#include "platform/dos32/image.h"

#define EXIT_NO_HOST 2 /* no DPMI host, or it gave us too little */

	.code16
	.section .stub, "awx", @progbits
	.globl stub_start
stub_start:
	NEED_386	/* 8086 code: a CPU older than a 386 is sent back */
	mov	%cs, %ax
	mov	%ax, %ds
	mov	%es, psp_seg
	mov	%ax, stub_seg
	/* DOS gave the program its largest block: keep the PSP, this code
	   and the image, so that the host's private data fits after them. */
	mov	$__keep_paragraphs, %bx
	mov	$(DOS_RESIZE << 8), %ax
	int	$DOS_INT
	mov	$DPMI_GET_ENTRY, %ax
	int	$DPMI_MULTIPLEX_INT
	test	%ax, %ax
	jnz	no_host
	test	$DPMI_HOST_32BIT, %bl
	jz	no_host
	mov	%di, entry
	mov	%es, entry + 2
	test	%si, %si
	jz	1f
	mov	%si, %bx
	mov	$(DOS_ALLOCATE << 8), %ax
	int	$DOS_INT
	jc	no_room
	mov	%ax, %es
1:	mov	$DPMI_CLIENT_32BIT, %ax
	lcall	*entry
	jc	no_room

	/* Protected mode, in this 16-bit segment: CS, DS and SS select it,
	   ES the PSP. Our descriptors get the privilege level we run at. */
	mov	%es, psp_sel
	mov	%ds, stub_ds
	mov	%ss, stub_ss
	mov	%cs, %ax
	mov	%ax, stub_cs
	and	$3, %al
	shl	$DESC_DPL_SHIFT, %al
	mov	%al, dpl
	push	%ds
	pop	%es
	call	new_descriptor
	jc	pm_fail
	mov	%ax, code_sel
	call	new_descriptor
	jc	pm_fail
	mov	%ax, data_sel
	call	new_descriptor
	jc	pm_fail
	mov	%ax, copy_sel

	/* The program's memory: code, data, zeroed data, heap and stack. */
	mov	image + IMAGE_MEMORY, %cx
	mov	image + IMAGE_MEMORY + 2, %bx
	mov	$DPMI_ALLOC_MEMORY, %ax
	int	$DPMI_INT
	jc	pm_fail
	movb	$1, have_block
	mov	%di, block_handle
	mov	%si, block_handle + 2
	mov	%cx, block_base
	mov	%bx, block_base + 2
	mov	$TRANSFER_PARAGRAPHS, %bx
	mov	$DPMI_ALLOC_DOS, %ax
	int	$DPMI_INT
	jc	pm_fail
	mov	%ax, transfer_seg
	mov	%dx, transfer_sel

	/* Code and data of the program over the whole block, 32-bit. */
	mov	code_sel, %bx
	mov	$DESC_CODE, %cl
	call	describe_block
	jc	pm_fail
	mov	data_sel, %bx
	mov	$DESC_DATA, %cl
	call	describe_block
	jc	pm_fail

	/* The image as DOS loaded it, right behind this segment's code. */
	movzwl	stub_seg, %edx
	shl	$4, %edx
	add	$image, %edx
	mov	image + IMAGE_FILE_SIZE, %eax
	dec	%eax
	mov	copy_sel, %bx
	mov	$DESC_DATA, %cl
	xor	%ch, %ch
	call	describe
	jc	pm_fail
	mov	image + IMAGE_FILE_SIZE, %ecx
	mov	data_sel, %ax
	mov	%ax, %es
	mov	copy_sel, %ax
	push	%ds
	mov	%ax, %ds
	xor	%esi, %esi
	xor	%edi, %edi
	cld
	addr32 rep movsb
	pop	%ds
	mov	copy_sel, %bx
	mov	$DPMI_FREE_DESCRIPTOR, %ax
	int	$DPMI_INT
	movw	$0, copy_sel

	/* What the program needs to know, in its copy of the header. */
	mov	psp_sel, %ax
	mov	%ax, %es:IMAGE_PSP
	mov	stub_cs, %ax
	mov	%ax, %es:IMAGE_STUB_CS
	movw	$stub_exit, %es:IMAGE_STUB_EXIT
	mov	stub_seg, %ax
	mov	%ax, %es:IMAGE_STUB_SEG
	movw	$break_iret, %es:IMAGE_BREAK_IRET
	movw	$break_flag, %es:IMAGE_BREAK_FLAG
	movw	$critical_fail, %es:IMAGE_CRITICAL
	mov	transfer_seg, %ax
	mov	%ax, %es:IMAGE_TRANSFER_SEG
	mov	transfer_sel, %ax
	mov	%ax, %es:IMAGE_TRANSFER_SEL

	/* Into the program, its stack at the top of its memory. */
	mov	%sp, stub_sp
	movzwl	code_sel, %ebx
	mov	image + IMAGE_ENTRY, %ecx
	mov	image + IMAGE_MEMORY, %edx
	mov	data_sel, %ax
	mov	%ax, %ds
	mov	%ax, %es
	mov	%ax, %ss
	mov	%edx, %esp
	xor	%ax, %ax
	mov	%ax, %fs
	mov	%ax, %gs
	pushl	%ebx
	pushl	%ecx
	lretl

/* The program's way out, from its 32-bit code with AL = the status. */
stub_exit:
	mov	%cs:stub_ds, %dx
	mov	%dx, %ds
	mov	%dx, %es
	mov	stub_ss, %dx
	mov	%dx, %ss
	movzwl	stub_sp, %esp
	mov	%al, status
	jmp	give_back

pm_fail:
	mov	$msg_no_room, %dx
	call	pm_print
	movb	$EXIT_NO_HOST, status
give_back:
	xor	%dx, %dx
	mov	%dx, %fs
	mov	%dx, %gs
	cmpb	$0, have_block
	je	1f
	mov	block_handle, %di
	mov	block_handle + 2, %si
	mov	$DPMI_FREE_MEMORY, %ax
	int	$DPMI_INT
1:	mov	transfer_sel, %dx
	test	%dx, %dx
	jz	1f
	mov	$DPMI_FREE_DOS, %ax
	int	$DPMI_INT
1:	mov	$selectors, %si
	mov	$3, %cx
2:	mov	(%si), %bx
	test	%bx, %bx
	jz	3f
	push	%cx
	push	%si
	mov	$DPMI_FREE_DESCRIPTOR, %ax
	int	$DPMI_INT
	pop	%si
	pop	%cx
3:	add	$2, %si
	loop	2b
	mov	status, %al
	mov	$DOS_EXIT, %ah
	int	$DOS_INT

/* AX = a new descriptor's selector; carry set when the host has none. */
new_descriptor:
	mov	$1, %cx
	mov	$DPMI_ALLOC_DESCRIPTORS, %ax
	int	$DPMI_INT
	ret

/* Selector BX over the program's block, rights CL, 32-bit. */
describe_block:
	mov	block_base, %edx
	mov	image + IMAGE_MEMORY, %eax
	dec	%eax
	mov	$DESC_386_32BIT, %ch
	/* fall through */
/* Selector BX: base EDX, byte-granular limit EAX (below 1 MB), rights
   CL with our privilege level, 386 byte CH. Carry set on failure. */
describe:
	push	%cx
	push	%eax
	mov	%edx, %ecx
	shr	$16, %ecx
	mov	$DPMI_SET_BASE, %ax
	int	$DPMI_INT
	pop	%edx
	jc	1f
	mov	%edx, %ecx
	shr	$16, %ecx
	mov	$DPMI_SET_LIMIT, %ax
	int	$DPMI_INT
	jc	1f
	pop	%cx
	or	dpl, %cl
	mov	$DPMI_SET_RIGHTS, %ax
	int	$DPMI_INT
	ret
1:	pop	%cx
	stc
	ret

/* A '$'-ended message of this segment (DX) through DOS service 09h, run
   in real mode by the host. */
pm_print:
	mov	%dx, rm_call + 0x14	/* EDX */
	movw	$(DOS_PRINT_STRING << 8), rm_call + 0x1C	/* EAX */
	mov	stub_seg, %ax
	mov	%ax, rm_call + 0x24	/* DS */
	push	%ds
	pop	%es
	mov	$rm_call, %edi
	mov	$DOS_INT, %bl
	xor	%bh, %bh
	xor	%cx, %cx
	mov	$DPMI_REAL_INT, %ax
	int	$DPMI_INT
	ret

no_host:
	mov	$msg_no_host, %dx
	jmp	rm_fail
no_room:
	mov	$msg_no_room, %dx
rm_fail:
	mov	$(DOS_PRINT_STRING << 8), %ax
	int	$DOS_INT
	mov	$(DOS_EXIT << 8 | EXIT_NO_HOST), %ax
	int	$DOS_INT

/* Real-mode handlers of the break keys while the program runs: DOS's
   INT 23h returns at once; Ctrl-Break's INT 1Bh only notes the key. */
break_iret:
	iret
break_flag:
	movb	$1, %cs:ctrl_break
	iret
/* DOS's critical-error handler while the program runs (INT 24h): every
   disk error is answered with Fail (AL = 3, DOS 3.0 and later), so that
   the DOS call returns error 53h and the program says what failed. */
critical_fail:
	mov	$3, %al
	iret

msg_no_host:
	.ascii	"This program needs a DPMI host for 32-bit programs, "
	.ascii	"such as CWSDPMI or HDPMI.\r\n$"
msg_no_room:
	.ascii	"The DPMI host could not give this program what it needs.\r\n$"

	.balign	4
entry:		.word	0, 0	/* the host's mode-switch entry, offset first */
block_base:	.long	0
block_handle:	.word	0, 0	/* DI, SI */
rm_call:	.fill	0x32, 1, 0
psp_seg:	.word	0
stub_seg:	.word	0
psp_sel:	.word	0
stub_cs:	.word	0
stub_ds:	.word	0
stub_ss:	.word	0
stub_sp:	.word	0
transfer_seg:	.word	0
transfer_sel:	.word	0
selectors:
code_sel:	.word	0
data_sel:	.word	0
copy_sel:	.word	0
have_block:	.byte	0
dpl:		.byte	0
status:		.byte	0
ctrl_break:	.byte	0	/* set by Ctrl-Break; nothing reads it */

	.balign	16
	.fill	1024, 1, 0
	.globl	stack_top
stack_top:
