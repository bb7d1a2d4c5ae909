# The code of the release floppy's boot sector (tools/release puts it at
# offset 3Eh, behind the BIOS parameter block that mformat writes, which
# stays as it is). The disk holds no system: the code says so, waits for a
# key and has the BIOS boot again (INT 19h), as the boot sectors of DOS's
# own floppies without a system do; with the floppy taken out, that boot
# goes on to the hard disk. INT 18h would go on to the next device even
# with the floppy left in, but only on BIOSes that keep a list of boot
# devices (from about 1996); on older PCs it starts ROM BASIC or halts.
# Assembled by tools/release: as --32, ld -Ttext=0x7c3e --oformat=binary.
	.code16
	.text
	.globl	start
start:
	cli			# a stack of our own, below the sector
	xorw	%ax, %ax
	movw	%ax, %ss
	movw	$0x7c00, %sp
	sti
	movw	%ax, %ds	# the message at 0000:7Cxx, whatever CS the BIOS gave
	cld
	movw	$message, %si
next:
	lodsb
	testb	%al, %al
	jz	wait
	movb	$0x0e, %ah	# INT 10h 0Eh: teletype output, page 0
	movw	$0x0007, %bx
	int	$0x10
	jmp	next
wait:
	xorb	%ah, %ah	# INT 16h 00h: wait for a key
	int	$0x16
	int	$0x19		# boot again
halt:
	hlt
	jmp	halt
message:
	.asciz	"\r\nNot a system disk: remove it and press a key\r\n"
