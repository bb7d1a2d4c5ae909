// The host build's settings, all from the environment. A value that is not
// understood stops the program before any port is touched.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/host/host.h"
#include "sim/chips.h"

static bool fail(char *error, size_t size, const char *fmt, const char *var,
                 const char *value) {
  snprintf(error, size, fmt, var, value);
  return false;
}

bool parse_host_config(const char *(*getenv_fn)(const char *),
                       struct host_config *cfg, char *error, size_t size) {
  cfg->card = CARD_VIRTUAL;
  cfg->card_base = 0x2E0;
  cfg->trace = nullptr;
  cfg->virtual_clock = false;
  cfg->chip = host_default_chip;
  cfg->chip_file = nullptr;

  const char *v = getenv_fn("ALL03_CARD");
  if (v) {
    if (strcmp(v, "virtual") == 0)
      cfg->card = CARD_VIRTUAL;
    else if (strcmp(v, "none") == 0)
      cfg->card = CARD_NONE;
    else if (strcmp(v, "ports") == 0)
      cfg->card = CARD_PORTS;
    else
      return fail(error, size,
                  "%s=%s: not understood (use virtual, none or ports)",
                  "ALL03_CARD", v);
  }

  v = getenv_fn("ALL03_CARD_BASE");
  if (v) {
    char *end;
    unsigned long b = strtoul(v, &end, 16);
    if (!*v || *end || b > 0xFFFF || strchr(v, '-') || strchr(v, ' '))
      return fail(error, size,
                  "%s=%s: not understood (a hexadecimal port such as 2e0)",
                  "ALL03_CARD_BASE", v);
    cfg->card_base = (uint16_t)b;
  }

  v = getenv_fn("ALL03_TRACE");
  if (v) {
    if (!*v)
      return fail(error, size, "%s=%s: not understood (a file name)",
                  "ALL03_TRACE", v);
    cfg->trace = v;
  }

  v = getenv_fn("ALL03_CLOCK");
  if (v) {
    if (strcmp(v, "virtual") == 0)
      cfg->virtual_clock = true;
    else if (strcmp(v, "system") != 0)
      return fail(error, size, "%s=%s: not understood (use system or virtual)",
                  "ALL03_CLOCK", v);
  }

  v = getenv_fn("ALL03_CHIP");
  sim::socket_device *unused;
  if (v) {
    if (!sim::make_chip(v, nullptr, &unused)) {
      char names[256] = "";
      int n;
      const sim::chip_entry *t = sim::chip_table(&n);
      for (int i = 0; i < n; i++) {
        if (i)
          strncat(names, ", ", sizeof names - strlen(names) - 1);
        strncat(names, t[i].name, sizeof names - strlen(names) - 1);
      }
      snprintf(error, size, "ALL03_CHIP=%s: not understood (use %s)", v, names);
      return false;
    }
    cfg->chip = v;
  } else if (!sim::make_chip(cfg->chip, nullptr, &unused)) {
    cfg->chip = "none";  // that chip is not modelled in this build
  }

  v = getenv_fn("ALL03_CHIP_FILE");
  if (v) {
    if (!*v)
      return fail(error, size, "%s=%s: not understood (a file name)",
                  "ALL03_CHIP_FILE", v);
    cfg->chip_file = v;
  }
  return true;
}
