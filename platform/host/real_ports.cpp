// Port permission for the real card and the privileges given up after it;
// before both, the locks that keep a second program off the card's ports.
#include "platform/host/real_ports.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "pc/file_change.h"
#include "platform/host/host.h"
#include "platform/host/port_syscalls.h"
#include "platform/platform.h"

// More than the program can select: the 16 bases of its list and one from
// the command line, two ports each.
enum { MAX_PORTS = 64 };

static const char *program_path(void) {
  static char path[512];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return host_program_name();
  path[n] = 0;
  return path;
}

static bool drop_privileges(char *error, size_t size) {
  gid_t rg = getgid();
  uid_t ru = getuid();
  struct __user_cap_header_struct hdr = {_LINUX_CAPABILITY_VERSION_3, 0};
  struct __user_cap_data_struct none[2];
  memset(none, 0, sizeof none);
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  if (setresgid(rg, rg, rg) != 0 || setresuid(ru, ru, ru) != 0 ||
      syscall(SYS_capset, &hdr, none) != 0) {
    snprintf(error, size,
             "ALL03_CARD=ports: cannot give up the privileges that opened "
             "the ports; stopping");
    return false;
  }
  return true;
}

// One program drives the card: a lock for each port it may select, held
// for the whole run and let go by the kernel however the process ends. Every
// port of the base-address editor's list is among them, since the program
// may move to any of those bases at any time (menu 6): a second program is
// refused even when it starts at another base. flock needs only a read, so
// that a lock file another user made serves as well.
static bool lock_port(const char *dir, uint16_t port, char *error,
                      size_t size) {
  char path[512];
  snprintf(path, sizeof path, "%s/all03-port-%04x.lock", dir, port);
  int fd = pc::open_lock_file(path);
  if (fd < 0) {
    snprintf(error, size,
             "ALL03_CARD=ports: cannot make the lock %s (%s) that keeps other "
             "programs off the card; stopping",
             path, strerror(errno));
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool held = errno == EWOULDBLOCK;
    snprintf(error, size,
             held ? "ALL03_CARD=ports: I/O port %04x is in use by another "
                    "program (it holds %s): one program at a time drives the "
                    "card"
                  : "ALL03_CARD=ports: cannot lock %04x (%s); stopping",
             port, held ? path : strerror(errno));
    close(fd);
    return false;
  }
  return true;  // the descriptor stays open: the lock lasts the run
}

bool real_ports_open(int argc, char *const *argv, const plat_program *program,
                     char *error, size_t size) {
  uint16_t ports[MAX_PORTS];
  int n = program->card_ports
              ? program->card_ports(argc, argv, ports, MAX_PORTS)
              : 0;
  const struct port_syscalls *sys = host_port_syscalls();
  for (int i = 0; i < n; i++)
    if (!lock_port(sys->lock_dir, ports[i], error, size))
      return false;
  for (int i = 0; i < n; i++) {
    if (sys->ioperm(ports[i], 1, 1) != 0) {
      snprintf(error, size,
               "ALL03_CARD=ports: no access to I/O port %04x: run as root, or "
               "give the program the capability once with "
               "'setcap cap_sys_rawio+ep %s'",
               ports[i], program_path());
      return false;
    }
  }
  return drop_privileges(error, size);
}

void real_port_out(uint16_t port, uint8_t value) {
  host_port_syscalls()->outb(port, value);
}

uint8_t real_port_in(uint16_t port) { return host_port_syscalls()->inb(port); }
