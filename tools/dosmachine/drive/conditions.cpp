// The drive's conditions that tests put in on purpose, from the machine's
// environment:
//   DOSMACHINE_DISK=write-protected  every write of the drive raises a
//                                    critical error (INT 24h, code 00h)
//   DOSMACHINE_DISK=not-ready        every access does (code 02h)
//   DOSMACHINE_DISK_FREE=BYTES       the drive has that much room, counted
//                                    in clusters of 512 bytes as files
//                                    grow and shrink; a write beyond it
//                                    takes what fits, as on a full disk.
//                                    Without it the drive has the host
//                                    folder's room, in its block size
//   DOSMACHINE_DIR_FREE=N            N more names fit in its directories
//   DOSMACHINE_FAIL=SS:N[:F],...     the N-th call of INT 21h service SSh
//                                    on the disk (a call on the console's
//                                    handle is none), or with SS "*" the
//                                    N-th call on the disk of any service,
//                                    takes the fault F: an error EEh that
//                                    it fails with (default 53h, what a
//                                    disk error answered with Fail gives),
//                                    "short" (a write moves half of what it
//                                    was given, as on a full disk) or
//                                    "full" (the drive has no free cluster
//                                    from that call on); SS and EE
//                                    hexadecimal
//   DOSMACHINE_END=N:SIGNAL          the machine sends itself SIGNAL (a
//                                    number, or a name such as TERM) right
//                                    after the N-th call on the disk
//   DOSMACHINE_CALL_LOG=FILE         a line for each call on the disk, in
//                                    the order they are counted: its
//                                    number, the service, and what it gave
//                                    back ("ok 1000", "error 53")
// Here too the drive's free space and directory entries, counted or the
// host's. The critical errors that the conditions make are raised as DOS
// raises them (dos/critical_error.cpp).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "platform/dos/dos_services.h"
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/drive/drive.h"

namespace dosm {

namespace {

// The drive the counted free space makes: a 1.44 MB floppy's clusters.
const uint32_t FLOPPY_CLUSTERS = 2847;
const uint32_t COUNTED_CLUSTER = 512;
const int ANY_SERVICE = -1;

enum fault_kind { FAULT_ERROR, FAULT_SHORT, FAULT_FULL };

struct planned_failure {
  int service;  // or ANY_SERVICE
  long nth;
  fault_kind kind;
  uint16_t error;
};

struct disk_state {
  bool write_protected = false, not_ready = false;
  bool counted = false;
  bool full = false;  // a fault filled it
  uint64_t free_clusters = 0;
  long dir_free = -1;  // -1: as many as wanted
  std::vector<planned_failure> failures;
  std::map<uint8_t, long> calls;
  long all_calls = 0;
  long end_after = 0;  // DOSMACHINE_END
  int end_signal = 0;
  int log = -1;  // DOSMACHINE_CALL_LOG
};
disk_state g_disk;

bool number(const char *text, int base, long *out) {
  char *end;
  errno = 0;
  long v = strtol(text, &end, base);
  if (errno || end == text || *end || v < 0)
    return false;
  *out = v;
  return true;
}

// The parts of a value parted by sep.
std::vector<std::string> split(const std::string &text, char sep) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (size_t end; (end = text.find(sep, at)) != std::string::npos;
       at = end + 1)
    parts.push_back(text.substr(at, end - at));
  parts.push_back(text.substr(at));
  return parts;
}

bool parse_fault(const std::string &text, planned_failure *f) {
  long code = DOS_ERR_FAILED;
  f->kind = FAULT_ERROR;
  if (text == "short")
    f->kind = FAULT_SHORT;
  else if (text == "full")
    f->kind = FAULT_FULL;
  else if (!number(text.c_str(), 16, &code) || code > 0xFF || code == 0)
    return false;
  f->error = (uint16_t)code;
  return true;
}

bool parse_failures(const char *text, std::string *error) {
  for (const std::string &item : split(text, ',')) {
    std::vector<std::string> fields = split(item, ':');
    planned_failure f = {ANY_SERVICE, 0, FAULT_ERROR, DOS_ERR_FAILED};
    long service = ANY_SERVICE;
    bool ok = fields.size() == 2 || fields.size() == 3;
    if (ok && fields[0] != "*")
      ok = number(fields[0].c_str(), 16, &service) && service <= 0xFF;
    ok = ok && number(fields[1].c_str(), 10, &f.nth) && f.nth >= 1;
    if (ok && fields.size() == 3)
      ok = parse_fault(fields[2], &f);
    if (!ok) {
      *error = "DOSMACHINE_FAIL: \"" + item +
               "\" is not SERVICE:N or SERVICE:N:FAULT (service in "
               "hexadecimal or *, fault an error in hexadecimal, short or "
               "full)";
      return false;
    }
    f.service = (int)service;
    g_disk.failures.push_back(f);
  }
  return true;
}

bool parse_end(const char *text, std::string *error) {
  std::vector<std::string> fields = split(text, ':');
  long nth = 0, sig = 0;
  bool ok =
      fields.size() == 2 && number(fields[0].c_str(), 10, &nth) && nth >= 1;
  if (ok && !number(fields[1].c_str(), 10, &sig)) {
    std::string name =
        fields[1].compare(0, 3, "SIG") == 0 ? fields[1].substr(3) : fields[1];
    for (int n = 1; n < NSIG; n++)
      if (sigabbrev_np(n) && name == sigabbrev_np(n))
        sig = n;
  }
  if (!ok || sig < 1 || sig >= NSIG) {
    *error = std::string("DOSMACHINE_END=") + text +
             " is not N:SIGNAL (the call's number, a signal's number or "
             "name)";
    return false;
  }
  g_disk.end_after = nth;
  g_disk.end_signal = (int)sig;
  return true;
}

}  // namespace

bool disk_from_env(std::string *error) {
  g_disk = disk_state();
  if (const char *v = getenv("DOSMACHINE_DISK")) {
    if (strcmp(v, "write-protected") == 0)
      g_disk.write_protected = true;
    else if (strcmp(v, "not-ready") == 0)
      g_disk.not_ready = true;
    else if (*v) {
      *error = std::string("DOSMACHINE_DISK=") + v +
               " is not understood (write-protected, not-ready)";
      return false;
    }
  }
  long n;
  if (const char *v = getenv("DOSMACHINE_DISK_FREE")) {
    if (!number(v, 10, &n)) {
      *error = std::string("DOSMACHINE_DISK_FREE=") + v +
               " is not a number of bytes";
      return false;
    }
    g_disk.counted = true;
    g_disk.free_clusters = (uint64_t)n / COUNTED_CLUSTER;
  }
  if (const char *v = getenv("DOSMACHINE_DIR_FREE")) {
    if (!number(v, 10, &n)) {
      *error = std::string("DOSMACHINE_DIR_FREE=") + v +
               " is not a number of directory entries";
      return false;
    }
    g_disk.dir_free = n;
  }
  if (const char *v = getenv("DOSMACHINE_FAIL"))
    if (*v && !parse_failures(v, error))
      return false;
  if (const char *v = getenv("DOSMACHINE_END"))
    if (*v && !parse_end(v, error))
      return false;
  if (const char *v = getenv("DOSMACHINE_CALL_LOG")) {
    g_disk.log = open(v, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (g_disk.log < 0) {
      *error = std::string("DOSMACHINE_CALL_LOG=") + v +
               ": cannot be written (" + strerror(errno) + ")";
      return false;
    }
  }
  return true;
}

bool disk_refuses(bool write, uint8_t *code) {
  if (!g_disk.not_ready && !(write && g_disk.write_protected))
    return false;
  *code =
      g_disk.not_ready ? DOS_CRITICAL_NOT_READY : DOS_CRITICAL_WRITE_PROTECTED;
  return true;
}

planned_fault disk_call_begins(uint8_t service) {
  long n = ++g_disk.calls[service];
  long all = ++g_disk.all_calls;
  planned_fault out;
  for (const planned_failure &f : g_disk.failures) {
    if (f.service == ANY_SERVICE ? f.nth != all
                                 : f.service != service || f.nth != n)
      continue;
    if (f.kind == FAULT_FULL)
      g_disk.full = true;
    else if (f.kind == FAULT_SHORT)
      out.short_count = service == DOS_WRITE;
    else
      out.error = f.error;
  }
  return out;
}

void disk_call_ends(machine &m, uint8_t service) {
  if (g_disk.log >= 0) {
    bool failed = (reg16(m, UC_X86_REG_FLAGS) & 1) != 0;
    char line[64];
    int n = snprintf(line, sizeof line, "%ld %02X %s %04X\n", g_disk.all_calls,
                     service, failed ? "error" : "ok", reg16(m, UC_X86_REG_AX));
    if (write(g_disk.log, line, (size_t)n) != n) {
      close(g_disk.log);
      g_disk.log = -1;
    }
  }
  if (g_disk.end_after == g_disk.all_calls) {
    // Queued, so that the machine's handlers see it come from outside
    // the drive's own writes (a SIGXFSZ of its own is a write's).
    union sigval v = {};
    sigqueue(getpid(), g_disk.end_signal, v);
  }
}

namespace {

bool host_space(struct statvfs *st) {
  return statvfs(".", st) == 0 && st->f_frsize > 0;
}

}  // namespace

uint32_t disk_cluster(void) {
  struct statvfs st;
  if (g_disk.counted || !host_space(&st))
    return COUNTED_CLUSTER;
  return (uint32_t)st.f_frsize;
}

uint64_t disk_free_clusters(void) {
  if (g_disk.full)
    return 0;
  if (g_disk.counted)
    return g_disk.free_clusters;
  struct statvfs st;
  return host_space(&st) ? (uint64_t)st.f_bavail : 0;
}

uint64_t disk_total_clusters(void) {
  struct statvfs st;
  if (g_disk.counted || !host_space(&st))
    return FLOPPY_CLUSTERS;
  return (uint64_t)st.f_blocks;
}

bool disk_resize(uint64_t size, uint64_t new_size) {
  if (!g_disk.counted && !g_disk.full)
    return true;
  uint64_t cluster = disk_cluster();
  uint64_t before = (size + cluster - 1) / cluster,
           after = (new_size + cluster - 1) / cluster;
  if (after > before && after - before > disk_free_clusters())
    return false;
  if (g_disk.counted)
    g_disk.free_clusters = g_disk.free_clusters + before - after;
  return true;
}

bool disk_take_entry(void) {
  if (g_disk.dir_free == 0)
    return false;
  if (g_disk.dir_free > 0)
    g_disk.dir_free--;
  return true;
}

void disk_give_entry(void) {
  if (g_disk.dir_free >= 0)
    g_disk.dir_free++;
}

}  // namespace dosm
