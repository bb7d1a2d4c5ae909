// The drive's conditions that tests put in on purpose, from the machine's
// environment:
//   DOSMACHINE_DISK=write-protected  every write of the drive raises a
//                                    critical error (INT 24h, code 00h)
//   DOSMACHINE_DISK=not-ready        every access does (code 02h)
//   DOSMACHINE_DISK_FREE=BYTES       the drive has that much room, counted
//                                    in clusters of 512 bytes as files
//                                    grow and shrink; a write beyond it
//                                    takes what fits, as on a full disk
//   DOSMACHINE_DIR_FREE=N            N more names fit in its directories
//   DOSMACHINE_FAIL=SS:N[:EE],...    the N-th call of INT 21h service SSh
//                                    on the disk (a call on the console's
//                                    handle is none) fails with error EEh
//                                    (default 53h, what a disk error
//                                    answered with Fail gives); SS and EE
//                                    hexadecimal
// A critical error goes to the program's INT 24h handler as DOS calls it:
// AH the kind (bit 0 a write, bits 1-2 the area, bits 3-5 Fail, Retry and
// Ignore allowed), AL the drive, DI the error code.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statvfs.h>

#include <map>
#include <vector>

#include "tools/dosmachine/dos_files.h"

namespace dosm {

namespace {

// INT 24h DI codes.
const uint8_t WRITE_PROTECTED = 0x00, NOT_READY = 0x02, WRITE_FAULT = 0x0A;
const uint8_t AH_WRITE = 0x01, AH_FAIL = 0x08, AH_RETRY = 0x10,
              AH_IGNORE = 0x20;
const int ACTION_IGNORE = 0, ACTION_RETRY = 1, ACTION_ABORT = 2,
          ACTION_FAIL = 3;
// Retry is answered again and again only by a program that hangs on DOS.
const int RETRY_LIMIT = 100;
// The drive the counted free space makes: a 1.44 MB floppy's clusters.
const uint32_t FLOPPY_CLUSTERS = 2847;

struct planned_failure {
  uint8_t service;
  long nth;
  uint16_t error;
};

struct disk_state {
  bool write_protected = false, not_ready = false;
  bool counted = false;
  uint32_t free_clusters = 0;
  long dir_free = -1;  // -1: as many as wanted
  std::vector<planned_failure> failures;
  std::map<uint8_t, long> calls;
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

bool parse_failures(const char *text, std::string *error) {
  std::string list = text;
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(',', at);
    std::string item =
        list.substr(at, end == std::string::npos ? end : end - at);
    std::string fields[3];
    int n = 0;
    for (size_t p = 0, q; n < 3; p = q + 1) {
      q = item.find(':', p);
      fields[n++] = item.substr(p, q == std::string::npos ? q : q - p);
      if (q == std::string::npos)
        break;
    }
    long service, nth, code = ERR_FAILED;
    if (n < 2 || !number(fields[0].c_str(), 16, &service) || service > 0xFF ||
        !number(fields[1].c_str(), 10, &nth) || nth < 1 ||
        (n == 3 && (!number(fields[2].c_str(), 16, &code) || code > 0xFF))) {
      *error = "DOSMACHINE_FAIL: \"" + item +
               "\" is not SERVICE:N or SERVICE:N:ERROR (service and error "
               "in hexadecimal)";
      return false;
    }
    g_disk.failures.push_back({(uint8_t)service, nth, (uint16_t)code});
    if (end == std::string::npos)
      break;
    at = end + 1;
  }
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
    g_disk.free_clusters = (uint32_t)(n / CLUSTER);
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
  return true;
}

namespace {

// INT 24h for an error of the drive, asked again while the answer is Retry
// and retry says the error is still there.
access_answer raise_critical(machine &m, disk_area area, bool write,
                             uint8_t code, bool (*retry)(void *), void *arg) {
  for (int tries = 0;; tries++) {
    if (tries == RETRY_LIMIT) {
      fail(m, "the program answered a disk error with Retry %d times",
           RETRY_LIMIT);
      return ACCESS_STOPPED;
    }
    // DOS offers Ignore only where the data of a file is read or written.
    uint8_t allowed = AH_FAIL | AH_RETRY | (area == AREA_DATA ? AH_IGNORE : 0);
    uint8_t ah = (uint8_t)(allowed | area << 1 | (write ? AH_WRITE : 0));
    int action = critical_error(m, ah, DRIVE_C, code);
    // What is not allowed is turned into Fail, as DOS turns it.
    if (action == ACTION_IGNORE && !(allowed & AH_IGNORE))
      action = ACTION_FAIL;
    switch (action) {
      case ACTION_RETRY:
        if (retry(arg))
          continue;
        return ACCESS_GO;
      case ACTION_IGNORE:
        return ACCESS_IGNORED;
      case ACTION_FAIL:
        return ACCESS_FAILED;
      case ACTION_ABORT:
        abort_program(m);
        return ACCESS_STOPPED;
      default:
        return ACCESS_STOPPED;
    }
  }
}

// The drive made to fail stays so.
bool still_failing(void *) { return true; }

}  // namespace

access_answer disk_access(machine &m, disk_area area, bool write) {
  if (!g_disk.not_ready && !(write && g_disk.write_protected))
    return ACCESS_GO;
  return raise_critical(m, area, write,
                        g_disk.not_ready ? NOT_READY : WRITE_PROTECTED,
                        still_failing, nullptr);
}

access_answer disk_write_fault(machine &m, bool (*retry)(void *), void *arg) {
  return raise_critical(m, AREA_DATA, true, WRITE_FAULT, retry, arg);
}

bool injected_failure(uint8_t service, uint16_t *error) {
  long n = ++g_disk.calls[service];
  for (const planned_failure &f : g_disk.failures)
    if (f.service == service && f.nth == n) {
      *error = f.error;
      return true;
    }
  return false;
}

bool disk_counted(void) { return g_disk.counted; }

uint32_t disk_free_clusters(void) {
  if (g_disk.counted)
    return g_disk.free_clusters;
  struct statvfs st;
  if (statvfs(".", &st) != 0)
    return 0;
  uint64_t bytes = (uint64_t)st.f_bavail * st.f_frsize;
  return bytes / CLUSTER > 0xFFFFFFFFu ? 0xFFFFFFFFu
                                       : (uint32_t)(bytes / CLUSTER);
}

uint32_t disk_total_clusters(void) {
  return g_disk.counted ? FLOPPY_CLUSTERS : 0xFFFFFFFFu;
}

static uint64_t clusters(uint64_t bytes) {
  return (bytes + CLUSTER - 1) / CLUSTER;
}

bool disk_resize(uint64_t size, uint64_t new_size) {
  if (!g_disk.counted)
    return true;
  uint64_t before = clusters(size), after = clusters(new_size);
  if (after > before && after - before > g_disk.free_clusters)
    return false;
  g_disk.free_clusters = (uint32_t)(g_disk.free_clusters + before - after);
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
