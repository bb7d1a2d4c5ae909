// The emulated machine's disk: drive C:, whose root directory is the
// folder the machine runs in. Names as DOS parses them (names.cpp), and
// the host's names DOS does not see (unseen_names.cpp); the host's files
// behind them, through which every change of the program's reaches the
// folder (store.cpp, host_content.cpp); the drive's free space and
// directory entries, and the conditions that tests put in on purpose
// (conditions.cpp).
#ifndef TOOLS_DOSMACHINE_DRIVE_DRIVE_H
#define TOOLS_DOSMACHINE_DRIVE_DRIVE_H

#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>

#include "tools/dosmachine/dos_machine.h"

namespace dosm {

const uint8_t DRIVE_C = 2;  // drive numbers from 0 = A:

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

// The entries of the host folder that are no 8.3 name and fold to a name
// DOS looked for in vain are said on standard error, once for each entry
// (unseen_names.cpp); under the program's name, given at start.
void unseen_names_start(const std::string &program);

// DOS's attributes of a file: read-only where its owner may not write it;
// hidden and system kept as the other's and the group's execute bits (as
// Samba keeps them); the archive bit always set. A host file's mode with
// the attributes given.
mode_t attributes_mode(mode_t mode, uint16_t attributes);
uint16_t dos_attributes(const dos_name &n);
bool set_dos_attributes(const dos_name &n, uint16_t attributes);

// The host's files behind the drive (store.cpp): every change the
// program makes to them goes through here, and stays the machine's own
// (unnamed host files, names not yet removed) until the change is over;
// then the folder takes it all at once, each name in one link or rename.
// A change is over at drive_settle: the program's next call that is no DOS
// call on the drive, a port access, its end. The host entry a DOS name is
// bound to stays its own for the run.
struct drive_file;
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
// the root (a link of a new file under a name of its own) is removed
// (host_content.cpp).
void drive_recover(void);
// A change of the program's is under way: the folder does not hold it yet.
bool drive_unsettled(void);
// The change is over: the folder takes it.
void drive_settle(void);

// The drive's conditions from the machine's environment (conditions.cpp):
// DOSMACHINE_DISK (write-protected, not-ready), DOSMACHINE_DISK_FREE
// (bytes free), DOSMACHINE_DIR_FREE (directory entries free),
// DOSMACHINE_FAIL (DOS calls that fail on purpose), DOSMACHINE_END (the
// machine ended after a call) and DOSMACHINE_CALL_LOG (the calls written
// down). False, with a message, for a value not understood.
bool disk_from_env(std::string *error);
// A drive made write-protected or not ready: true, and the error that an
// access meets (INT 24h's code in DI), when it refuses one.
bool disk_refuses(bool write, uint8_t *code);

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

// Between the drive's own files.
//
// One name of a path as DOS's parsing keeps it (upper case, cut to 8.3),
// or false for one that DOS refuses (names.cpp).
bool fold_dos_name(const std::string &raw, std::string *out);
// The entry of the host folder dir that the DOS name name (upper case)
// finds: of those that fold to it, the least in byte order; "" for none,
// and the entries that are no 8.3 name noted (unseen_names.cpp).
std::string host_entry(const std::string &dir, const std::string &name);
void note_unseen_name(const std::string &dir, const std::string &name);
// What the DOS name (upper case) in the host folder dir names; *host its
// host path (the bound entry, or the DOS name); the key it is kept by
// (store.cpp).
name_kind drive_lookup(const std::string &dir, const std::string &name,
                       std::string *host);
std::string name_key(const std::string &dir, const std::string &name);

// What one DOS file holds (host_content.cpp): an unnamed file of the
// machine's (fd), or the host's file where it lies (at).
struct content {
  int fd = -1;
  std::string at;
  dev_t dev = 0;
  ino_t ino = 0;
  // Written on the host directly, for want of a way to keep it aside.
  bool in_place = false;
  ~content();
};
using content_ptr = std::shared_ptr<content>;
// The host's file at host; whether host holds c now; c's device and inode
// noted after its file changed.
content_ptr host_content(const std::string &host);
bool holds(const std::string &host, const content &c);
void note_inode(content &c);
// The path that opens a descriptor anew, with an access of its own; the
// folder a host path lies in.
std::string proc_path(int fd);
std::string folder_of(const std::string &host);
// An unnamed file in the host folder dir, or -1.
int unnamed_file(const std::string &dir, mode_t mode);
// An unnamed copy of c, with its bytes when whole: -1 where it would not
// be the same file to the host (other names, an owner or an attribute it
// cannot have) or there is no room for it.
int copy_of(const content &c, const std::string &dir, bool whole);
// c linked under the name to; a name of the machine's own in the folder
// dir, which DOS does not see and drive_recover knows.
bool link_content(const content &c, const std::string &to);
std::string temp_in(const std::string &dir);

}  // namespace dosm

#endif
