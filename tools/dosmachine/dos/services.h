// The DOS and BIOS services the programs use, as DOS 3.3 and a PC's BIOS
// give them: INT 21h (int21_services.cpp), its file services on drive C:
// (file_services.cpp, name_services.cpp, handle_services.cpp) and on
// standard input (standard_input.cpp), DOS memory blocks
// (memory_blocks.cpp), the critical error that DOS raises when the drive
// fails (critical_error.cpp), and BIOS INT 1Ah (bios.cpp). The service
// numbers and error codes are those the programs call DOS with
// (platform/dos/dos_services.h).
#ifndef TOOLS_DOSMACHINE_DOS_SERVICES_H
#define TOOLS_DOSMACHINE_DOS_SERVICES_H

#include <stddef.h>
#include <stdint.h>

#include "platform/dos/dos_services.h"
#include "tools/dosmachine/dos_machine.h"
#include "tools/dosmachine/drive/drive.h"

namespace dosm {

// INT 21h and INT 1Ah, with the registers as the CPU has them, or a DPMI
// real-mode call record's (m.reflected).
void int21(machine &m);
void int1a(machine &m);

// DOS memory blocks for the DPMI host, as services 48h and 49h give them,
// and a block's size.
bool dos_allocate(machine &m, uint16_t paragraphs, uint16_t *segment,
                  uint16_t *largest);
bool dos_free(machine &m, uint16_t segment);
bool dos_block_size(machine &m, uint16_t segment, uint16_t *paragraphs);

// Between DOS's own files.
//
// A call's end: carry clear and AX, or carry set and the error in AX.
void dos_ok(machine &m, uint16_t ax);
void dos_error(machine &m, uint16_t code);
// Services 48h, 49h and 4Ah (memory_blocks.cpp).
void dos_memory(machine &m);

// The file services (file_services.cpp): false for a service that is none.
bool file_service(machine &m, uint8_t service);
// What serves one, given the fault that DOSMACHINE_FAIL planned for it:
// those on a name, and 36h, which takes a drive (name_services.cpp); those
// on a handle (handle_services.cpp); null for a service of neither.
using file_call = void (*)(machine &m, const planned_fault &fault);
file_call name_service(uint8_t service);
file_call handle_service(uint8_t service);
// Their tables' rows, and the one of the n rows for service (null for
// none; file_services.cpp).
struct file_call_row {
  uint8_t service;
  file_call serve;
};
file_call call_of(const file_call_row *rows, size_t n, uint8_t service);
// The handles (handle_services.cpp): whether handle h is open on a file
// of the drive; a new handle on a file, or on the console or NUL, given
// to the program in AX (error 04h when none is free; the file is closed).
bool handle_on_file(uint16_t h);
void give_file_handle(machine &m, drive_file *file, bool read_only_at_close);
void give_device_handle(machine &m, name_kind kind);
// The attributes given to an open file.
void set_file_attributes(drive_file *f, uint16_t attributes);

// Where on the disk an access falls, as INT 24h is told (AH bits 1-2).
enum disk_area {
  AREA_SYSTEM = 0,
  AREA_FAT = 1,
  AREA_DIRECTORY = 2,
  AREA_DATA = 3
};
// How a DOS call that touches the disk goes on.
enum access_answer {
  ACCESS_GO,       // the drive serves it
  ACCESS_FAILED,   // a critical error answered Fail: error 53h
  ACCESS_IGNORED,  // answered Ignore: the call reports done without doing
  ACCESS_STOPPED,  // answered Abort (the program ends), or input ran out
};
// Before a call reads or writes the drive: a drive made write-protected or
// not ready raises INT 24h as DOS does, Retry tries again
// (critical_error.cpp).
access_answer disk_access(machine &m, disk_area area, bool write);
// A write that the host's drive refused where the free space had room for
// it (a file-size limit): a write fault, INT 24h code 0Ah, as a failing
// drive gives one. retry(arg) tries the write again on Retry and says
// whether it still fails.
access_answer disk_write_fault(machine &m, bool (*retry)(void *), void *arg);
// The rest of a call after the drive's answer (file_services.cpp): false
// when the call is over (Fail given as error 53h; *ignored set on Ignore).
bool drive_serves(machine &m, disk_area area, bool write, bool *ignored);

// Standard input (standard_input.cpp). Service 3Fh on it: the bytes of a
// file or of the null device as they are; keys through a pipe are the
// keyboard's instead, and standard input the console.
void read_keys(machine &m);
bool keys_through_pipe(void);
bool keys_from_null_device(void);  // standard input is /dev/null: NUL
// Keys from the keyboard: standard input a terminal or a pipe.
bool keys_from_keyboard(void);
// The next key of the keyboard, or the next byte of a file or of NUL as it
// is; -1 at the end.
int standard_input_byte(void);

}  // namespace dosm

#endif
