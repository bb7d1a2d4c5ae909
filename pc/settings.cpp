// The settings parser. A value that is not understood stops the machine
// before any port is touched, with a message that names the variable.
#include "pc/settings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "all03/card_base.h"
#include "sim/catalogue.h"

namespace pc {
namespace {

bool fail(char *error, size_t size, const char *fmt, const char *var,
          const char *value) {
  snprintf(error, size, fmt, var, value);
  return false;
}

// A fault that could never act is refused: the virtual card's faults with
// another card, a chip's without a chip, a bad cell outside its flash.
// (The stuck pins are the socket's 40, which the fault list checks.)
bool faults_can_act(const settings &s, char *error, size_t size) {
  const faults &f = s.fault;
  bool any = f.busy || f.stuck_low || f.stuck_high || f.bad_cell >= 0 ||
             f.flaky_after >= 0;
  if (any && s.card != CARD_VIRTUAL) {
    snprintf(error, size,
             "ALL03_FAULT=...: faults are put into the virtual card "
             "(ALL03_CARD=virtual) only");
    return false;
  }
  unsigned cells = sim::chip_flash_bytes(s.chip);
  if ((f.busy || f.bad_cell >= 0) && cells == 0) {
    snprintf(error, size,
             "ALL03_FAULT=...%s...: no chip in the socket (ALL03_CHIP=%s) to "
             "have it",
             f.busy ? "busy" : "bad-cell", s.chip);
    return false;
  }
  if (f.bad_cell >= (long)cells) {
    snprintf(error, size,
             "ALL03_FAULT=...bad-cell:%ld...: outside the %s's flash, which "
             "holds bytes 0 to %u (0x%x)",
             f.bad_cell, s.chip, cells - 1, cells - 1);
    return false;
  }
  return true;
}

}  // namespace

bool parse_settings(const char *program, const char *(*getenv_fn)(const char *),
                    settings *s, char *error, size_t size) {
  s->card = CARD_VIRTUAL;
  s->card_base = 0x2E0;
  s->trace = nullptr;
  s->virtual_clock = false;
  s->chip = sim::default_chip(program);
  s->chip_file = nullptr;
  s->sim_log = nullptr;
  s->vcd = nullptr;

  const char *v = getenv_fn("ALL03_CARD");
  if (v) {
    if (strcmp(v, "virtual") == 0)
      s->card = CARD_VIRTUAL;
    else if (strcmp(v, "none") == 0)
      s->card = CARD_NONE;
    else if (strcmp(v, "ports") == 0)
      s->card = CARD_PORTS;
    else
      return fail(error, size,
                  "%s=%s: not understood (use virtual, none or ports)",
                  "ALL03_CARD", v);
  }

  v = getenv_fn("ALL03_CARD_BASE");
  if (v) {
    // Hexadecimal digits alone, after 0x if the user likes: strtoul would
    // also skip white space and take a sign.
    const char *digits =
        v[0] == '0' && (v[1] == 'x' || v[1] == 'X') ? v + 2 : v;
    size_t n = strspn(digits, "0123456789abcdefABCDEF");
    unsigned long b = strtoul(digits, nullptr, 16);
    if (n == 0 || digits[n] || b > 0xFFFF)
      return fail(error, size,
                  "%s=%s: not understood (a hexadecimal port such as 2e0)",
                  "ALL03_CARD_BASE", v);
    // No card can sit where the programs' -b would refuse its base.
    if (const char *why = base_refusal(b)) {
      snprintf(error, size, "ALL03_CARD_BASE=%s: refused, %s", v, why);
      return false;
    }
    s->card_base = (uint16_t)b;
  }

  v = getenv_fn("ALL03_CLOCK");
  if (v) {
    if (strcmp(v, "virtual") == 0)
      s->virtual_clock = true;
    else if (strcmp(v, "system") != 0)
      return fail(error, size, "%s=%s: not understood (use system or virtual)",
                  "ALL03_CLOCK", v);
  }

  v = getenv_fn("ALL03_CHIP");
  if (v) {
    if (!sim::chip_known(v)) {
      char names[256];
      sim::chip_names(names, sizeof names);
      snprintf(error, size, "ALL03_CHIP=%s: not understood (use %s)", v, names);
      return false;
    }
    s->chip = v;
  }

  if (!parse_faults(getenv_fn("ALL03_FAULT"), &s->fault, error, size) ||
      !faults_can_act(*s, error, size))
    return false;

  // The settings that name a file.
  struct file_setting {
    const char *name;
    const char **value;
  };
  const file_setting files[] = {{"ALL03_TRACE", &s->trace},
                                {"ALL03_CHIP_FILE", &s->chip_file},
                                {"ALL03_SIM_LOG", &s->sim_log},
                                {"ALL03_VCD", &s->vcd}};
  for (const file_setting &f : files) {
    v = getenv_fn(f.name);
    if (!v)
      continue;
    if (!*v)
      return fail(error, size, "%s=%s: not understood (a file name)", f.name,
                  v);
    *f.value = v;
  }
  return true;
}

}  // namespace pc
