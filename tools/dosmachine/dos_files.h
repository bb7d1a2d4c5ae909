// The emulated machine's disk as the DOS file services see it: drive C:,
// whose root directory is the folder the machine runs in. Names as DOS
// parses them (dos_names.cpp), the drive's conditions that tests put in on
// purpose (dos_disk.cpp), and the critical-error handler that DOS calls
// when the drive fails (critical_error.cpp).
#ifndef TOOLS_DOSMACHINE_DOS_FILES_H
#define TOOLS_DOSMACHINE_DOS_FILES_H

#include <stdint.h>

#include <string>

#include "tools/dosmachine/dos_machine.h"

namespace dosm {

// DOS error codes.
enum {
  ERR_FUNCTION = 0x01,
  ERR_NOT_FOUND = 0x02,
  ERR_PATH = 0x03,
  ERR_TOO_MANY = 0x04,
  ERR_DENIED = 0x05,
  ERR_HANDLE = 0x06,
  ERR_ACCESS_CODE = 0x0C,
  ERR_EXISTS = 0x50,
  ERR_FAILED = 0x53,  // a critical error answered with Fail
};

// File attributes (43h).
enum {
  ATTR_READ_ONLY = 0x01,
  ATTR_HIDDEN = 0x02,
  ATTR_SYSTEM = 0x04,
  ATTR_VOLUME = 0x08,
  ATTR_DIRECTORY = 0x10,
  ATTR_ARCHIVE = 0x20,
};

const uint8_t DRIVE_C = 2;  // drive numbers from 0 = A:

// A call's end: carry clear and AX, or carry set and the error in AX.
void dos_ok(machine &m, uint16_t ax);
void dos_error(machine &m, uint16_t code);

// The file services (dos_files.cpp): false for a service that is none.
bool file_service(machine &m, uint8_t service);

// What a DOS name names.
enum name_kind {
  NAME_NONE,
  NAME_FILE,
  NAME_DIRECTORY,
  NAME_CONSOLE,
  NAME_NULL
};

struct dos_name {
  name_kind kind = NAME_NONE;
  // The host's path: the entry that DOS's name finds (case aside), or for a
  // name that names nothing the DOS name itself, upper case.
  std::string host;
};

// A name as DOS 3.3 parses it: an optional drive C:, directories parted by
// '\' or '/', "." and "..", each name folded to upper case and cut to 8
// characters and an extension of 3; a device name (CON, NUL, PRN, AUX,
// COM1-COM4, LPT1-LPT3), with any extension and in any directory, names
// the device. 0, or the DOS error: 03h for another drive, a directory that
// is not there, a wildcard or a character no DOS name holds.
uint16_t parse_dos_name(const std::string &name, dos_name *out);
// One name of a path as DOS's parsing keeps it (upper case, cut to 8.3),
// or false for one that DOS refuses.
bool fold_dos_name(const std::string &raw, std::string *out);

// A name DOS looked for in the host folder dir and did not find: where an
// entry there that is no 8.3 name folds to it, the machine says so on
// standard error, once for each entry (unseen_names.cpp); under the
// program's name, given at start.
void unseen_names_start(const std::string &program);
void note_unseen_name(const std::string &dir, const std::string &name);

// DOS's attributes of a host file: read-only where its owner may not write
// it; hidden and system kept as the other's and the group's execute bits
// (as Samba keeps them); the archive bit always set.
uint16_t host_attributes(const std::string &host);
bool set_host_attributes(const std::string &host, uint16_t attributes);

// Where on the disk an access falls, as INT 24h is told (AH bits 1-2).
enum disk_area {
  AREA_SYSTEM = 0,
  AREA_FAT = 1,
  AREA_DIRECTORY = 2,
  AREA_DATA = 3
};

// The drive's conditions from the machine's environment (dos_disk.cpp):
// DOSMACHINE_DISK (write-protected, not-ready), DOSMACHINE_DISK_FREE
// (bytes free), DOSMACHINE_DIR_FREE (directory entries free) and
// DOSMACHINE_FAIL (DOS calls that fail on purpose). False, with a message,
// for a value not understood.
bool disk_from_env(std::string *error);

// How a DOS call that touches the disk goes on.
enum access_answer {
  ACCESS_GO,       // the drive serves it
  ACCESS_FAILED,   // a critical error answered Fail: error 53h
  ACCESS_IGNORED,  // answered Ignore: the call reports done without doing
  ACCESS_STOPPED,  // answered Abort (the program ends), or input ran out
};
// Before a call reads or writes the drive: a drive made write-protected or
// not ready raises INT 24h as DOS does, Retry tries again.
access_answer disk_access(machine &m, disk_area area, bool write);
// A write that the host's drive refused where the free space had room for
// it (a file-size limit): a write fault, INT 24h code 0Ah, as a failing
// drive gives one. retry(arg) tries the write again on Retry and says
// whether it still fails.
access_answer disk_write_fault(machine &m, bool (*retry)(void *), void *arg);

// A DOS call made to fail on purpose: true (and the error) for the call
// of this service that DOSMACHINE_FAIL names; every call of a service on
// the disk is counted.
bool injected_failure(uint8_t service, uint16_t *error);

// The free space: clusters of CLUSTER bytes. Without DOSMACHINE_DISK_FREE
// the host's free space, and nothing is counted.
const uint32_t CLUSTER = 512;
bool disk_counted(void);
uint32_t disk_free_clusters(void);
uint32_t disk_total_clusters(void);
// A file of size bytes becomes one of new_size bytes: false, and nothing
// changes, when the free clusters do not cover it.
bool disk_resize(uint64_t size, uint64_t new_size);
// The directory entries: a new name takes one (false when none is free),
// a deleted one gives it back.
bool disk_take_entry(void);
void disk_give_entry(void);

// The critical-error handler of the program (INT 24h), or DOS's own
// question on the console when the program has none: AH, AL and DI as
// DOS gives them; the action it answers (0 Ignore, 1 Retry, 2 Abort,
// 3 Fail), or -1 when the machine stopped.
int critical_error(machine &m, uint8_t ah, uint8_t al, uint8_t code);
// Abort: the program ended as DOS ends it after a critical error.
void abort_program(machine &m);

}  // namespace dosm

#endif
