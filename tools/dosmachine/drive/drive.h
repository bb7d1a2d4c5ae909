// The emulated machine's disk as the DOS file services see it: drive C:,
// whose root directory is the folder the machine runs in. Names as DOS
// parses them (dos_names.cpp), the host's files behind them, through which
// every change of the program's reaches the folder (drive_store.cpp), the
// drive's conditions that tests put in on purpose (dos_disk.cpp), and the
// critical-error handler that DOS calls when the drive fails
// (critical_error.cpp).
#ifndef TOOLS_DOSMACHINE_DOS_FILES_H
#define TOOLS_DOSMACHINE_DOS_FILES_H

#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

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
  // The host's path: the entry that DOS's name is bound to (case aside), or
  // for a name that names nothing the DOS name itself, upper case.
  std::string host;
  // The name as DOS keeps it: the host folder and the DOS name in it.
  std::string key;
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

// The entry of the host folder dir that the DOS name name (upper case)
// finds: of those that fold to it, the least in byte order; "" for none.
std::string host_entry(const std::string &dir, const std::string &name);

// DOS's attributes of a file: read-only where its owner may not write it;
// hidden and system kept as the other's and the group's execute bits (as
// Samba keeps them); the archive bit always set. A host file's mode with
// the attributes given.
uint16_t mode_attributes(mode_t mode);
mode_t attributes_mode(mode_t mode, uint16_t attributes);
uint16_t dos_attributes(const dos_name &n);
bool set_dos_attributes(const dos_name &n, uint16_t attributes);

// The host's files behind the drive (drive_store.cpp): every change the
// program makes to them goes through here, and stays the machine's own
// (unnamed host files, names not yet removed) until the change is over;
// then the folder takes it all at once, each name in one link or rename.
// A change is over at drive_settle: the program's next call that is no DOS
// call on the drive, a port access, its end. The host entry a DOS name is
// bound to stays its own for the run.
struct drive_file;
// What the DOS name (upper case) in the host folder dir names; *host its
// host path (the bound entry, or the DOS name).
name_kind drive_lookup(const std::string &dir, const std::string &name,
                       std::string *host);
std::string name_key(const std::string &dir, const std::string &name);
// A file of n opened (access O_RDONLY, O_WRONLY, O_RDWR), or made new or
// cut to nothing for reading and writing; null and errno when it cannot be.
drive_file *drive_open(const dos_name &n, int access);
drive_file *drive_create(const dos_name &n);
void drive_close(drive_file *f);
ssize_t drive_read(drive_file *f, void *to, size_t n);
ssize_t drive_write(drive_file *f, const void *from, size_t n);
bool drive_cut(drive_file *f, uint64_t size);  // to size, at the position
off_t drive_seek(drive_file *f, off_t at, int whence);
bool drive_file_stat(drive_file *f, struct stat *st);
bool drive_file_chmod(drive_file *f, mode_t mode);
// A name's file, as DOS sees it (a directory too).
bool drive_stat(const dos_name &n, struct stat *st);
bool drive_chmod(const dos_name &n, mode_t mode);
bool drive_remove(const dos_name &n);
bool drive_rename(const dos_name &from, const dos_name &to);
// At start: what a machine killed while it put a change in place left in
// the root (a link of a new file under a name of its own) is removed.
void drive_recover(void);
// A change of the program's is under way: the folder does not hold it yet.
bool drive_unsettled(void);
// The change is over: the folder takes it.
void drive_settle(void);

// Where on the disk an access falls, as INT 24h is told (AH bits 1-2).
enum disk_area {
  AREA_SYSTEM = 0,
  AREA_FAT = 1,
  AREA_DIRECTORY = 2,
  AREA_DATA = 3
};

// The drive's conditions from the machine's environment (dos_disk.cpp):
// DOSMACHINE_DISK (write-protected, not-ready), DOSMACHINE_DISK_FREE
// (bytes free), DOSMACHINE_DIR_FREE (directory entries free),
// DOSMACHINE_FAIL (DOS calls that fail on purpose), DOSMACHINE_END (the
// machine ended after a call) and DOSMACHINE_CALL_LOG (the calls written
// down). False, with a message, for a value not understood.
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

// What DOSMACHINE_FAIL puts into a DOS call on the disk, about to be
// served: an error it fails with (0: none), or a short count for a write.
// Every call on the disk is counted, by its service and all together; a
// fault "full" fills the drive from its call on.
struct planned_fault {
  uint16_t error = 0;
  bool short_count = false;
};
planned_fault disk_call_begins(uint8_t service);
// The call served: written to the call log, and the machine ended after
// it where DOSMACHINE_END names it.
void disk_call_ends(machine &m, uint8_t service);

// The free space, in clusters of disk_cluster() bytes: DOSMACHINE_DISK_FREE
// counted in clusters of 512 bytes as files grow and shrink, or the host
// folder's file system's own (statvfs: its free blocks in its block size).
uint32_t disk_cluster(void);
uint64_t disk_free_clusters(void);
uint64_t disk_total_clusters(void);
// A file of size bytes becomes one of new_size bytes: false, and nothing
// changes, when the free clusters do not cover it (on the host's space
// only once a fault filled the drive: the host then says it itself).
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
