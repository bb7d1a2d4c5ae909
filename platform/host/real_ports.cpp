// Port permission for the real card and the privileges given up after it.
#include "platform/host/real_ports.h"

#include <linux/capability.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "all03/all03.h"
#include "platform/host/host.h"
#include "platform/host/port_syscalls.h"

// Each card answers at base (id port) and base + 2 (data port).
static const int DATA_PORT_OFFSET = 2;

static bool is_help(const char *a) {
  return strcmp(a, "-h") == 0 || strcmp(a, "-H") == 0;
}

// The base address the program will take from its command line: read from
// the last argument to the first, the leftmost -b with a number wins, and
// nothing left of a help option is looked at.
static bool option_base(int argc, char *const *argv, uint16_t *base) {
  bool found = false;
  for (int i = argc - 1; i >= 1; i--) {
    const char *a = argv[i];
    if (is_help(a))
      break;
    if (parse_base_option(a, base) == 2)
      found = true;
  }
  return found;
}

static int add_port(uint16_t *ports, int n, int max, uint16_t port) {
  for (int i = 0; i < n; i++)
    if (ports[i] == port)
      return n;
  if (n < max)
    ports[n++] = port;
  return n;
}

int selectable_ports(int argc, char *const *argv, uint16_t *ports, int max) {
  int n = 0;
  for (int i = 0; i < BASE_COUNT; i++) {
    uint16_t base = get_tab_base(i);
    n = add_port(ports, n, max, base);
    n = add_port(ports, n, max, (uint16_t)(base + DATA_PORT_OFFSET));
  }
  uint16_t base;
  if (option_base(argc, argv, &base)) {
    n = add_port(ports, n, max, base);
    n = add_port(ports, n, max, (uint16_t)(base + DATA_PORT_OFFSET));
  }
  return n;
}

static const char *program_path(void) {
  static char path[512];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return host_program_name;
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

bool real_ports_open(int argc, char *const *argv, char *error, size_t size) {
  uint16_t ports[BASE_COUNT * 2 + 2];
  int n = selectable_ports(argc, argv, ports, (int)(sizeof ports / 2));
  const struct port_syscalls *sys = host_port_syscalls();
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
