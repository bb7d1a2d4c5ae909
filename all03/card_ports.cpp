// The I/O ports at which the program can reach the card in one run: the id
// and data port of every base of the base-address editor's list, and of the
// base a -b option sets (never one at which no card can sit, which the
// start-up refuses). A platform that must be granted port access before
// the program runs asks for exactly these.
#include "all03/all03.h"

static int is_help(const char *a) {
  return (a[0] == '-' && (a[1] == 'h' || a[1] == 'H') && !a[2]);
}

// The base address the program will take from its command line, read as
// the programs read it: from the last argument to the first, the leftmost
// -b with a number wins, and nothing left of a help option is looked at.
static int option_base(int argc, char *const *argv, uint16_t *base) {
  int found = 0;
  for (int i = argc - 1; i >= 1; i--) {
    const char *a = argv[i];
    if (is_help(a))
      break;
    if (parse_base_option(a, base) == BASE_GIVEN)
      found = 1;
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

static int add_base(uint16_t *ports, int n, int max, uint16_t base) {
  n = add_port(ports, n, max, base);
  return add_port(ports, n, max, (uint16_t)(base + DATA_PORT_OFFSET));
}

int card_ports(int argc, char *const *argv, uint16_t *ports, int max) {
  int n = 0;
  for (int i = 0; i < BASE_COUNT; i++)
    n = add_base(ports, n, max, get_tab_base(i));
  uint16_t base;
  if (option_base(argc, argv, &base))
    n = add_base(ports, n, max, base);
  return n;
}
