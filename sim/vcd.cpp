// The dump: a header naming every signal, then at each time a change
// happened the signals that changed.
#include "sim/vcd.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace sim {
namespace {

FILE *g_vcd;
bool g_has_chip;

// The changes of one time, gathered before they are written under their
// time stamp: a time at which nothing changed gets none.
char g_changes[4096];
size_t g_used;

void put(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void put(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(g_changes + g_used, sizeof g_changes - g_used, fmt, ap);
  va_end(ap);
  if (n > 0 && g_used + (size_t)n < sizeof g_changes)
    g_used += (size_t)n;
}
bool g_started;
// What the last look saw: nothing to write while none of it changes.
unsigned g_drive_changes;
uint64_t g_pulls;

// What was last written, so that only changes go out.
struct shown {
  bool level[SOCKET_PINS + 1];
  int drive[SOCKET_PINS + 1];
  float vcc, vhh, vop;
  chip_state chip;
};
shown g_shown;

// Signal identifiers: printable characters from '!', one or two of them.
enum {
  SIG_LEVEL = 0,            // + pin - 1
  SIG_DRIVE = SOCKET_PINS,  // + pin - 1
  SIG_VCC = 2 * SOCKET_PINS,
  SIG_VHH,
  SIG_VOP,
  SIG_MODE,
  SIG_BUSY,
  SIG_ADDRESS,
  SIG_DATA,
  SIG_COMMAND
};

const char *id(int signal) {
  static char ids[SIG_COMMAND + 1][3];
  char *s = ids[signal];
  if (!s[0]) {
    if (signal < 94) {
      s[0] = (char)('!' + signal);
    } else {
      s[0] = (char)('!' + signal / 94);
      s[1] = (char)('!' + signal % 94);
    }
  }
  return s;
}

const char *const kSourceNames[DRIVE_SOURCES] = {
    "low", "pull-up", "chip",  "Vcc",    "Vop",
    "Vhh", "Vhh-c",   "vop24", "ground", "oscillator"};

// The one source a pin has: the first of these that it carries, else its
// logic output. A supply wins over the logic output, and the ground and the
// oscillator over all (several at once is a card fault, reported as such).
const struct {
  bool pin_drive::*on;
  pin_source source;
} kWinners[] = {
    {&pin_drive::ground, DRIVE_GROUND}, {&pin_drive::osc, DRIVE_OSC},
    {&pin_drive::vhh, DRIVE_VHH},       {&pin_drive::vhh_c, DRIVE_VHH_C},
    {&pin_drive::vcc, DRIVE_VCC},       {&pin_drive::vop, DRIVE_VOP},
    {&pin_drive::vop24, DRIVE_VOP24},
};

int source_of(const pin_drive &d, bool chip_low) {
  for (const auto &w : kWinners)
    if (d.*w.on)
      return w.source;
  if (!d.logic)
    return DRIVE_LOW;
  return chip_low ? DRIVE_CHIP : DRIVE_PULL_UP;
}

void bits(unsigned value, int width, int signal) {
  char text[40];
  int n = 0;
  text[n++] = 'b';
  for (int b = width - 1; b >= 0; b--)
    text[n++] = (char)('0' + ((value >> b) & 1));
  text[n] = 0;
  put("%s %s\n", text, id(signal));
}

// A name a VCD reader takes: letters, digits and underscores.
void signal_name(char *out, size_t size, int pin, const char *chip_name) {
  int n = snprintf(out, size, "p%02d", pin);
  if (chip_name && *chip_name && n + 1 < (int)size) {
    out[n++] = '_';
    for (const char *c = chip_name; *c && n + 1 < (int)size; c++) {
      bool word = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                  (*c >= '0' && *c <= '9');
      out[n++] = word ? *c : '_';
    }
    out[n] = 0;
  }
}

const char kFirstLine[] = "$version all03 virtual card $end";

void header(card &c) {
  socket_device *chip = c.device();
  fprintf(g_vcd, "%s\n", kFirstLine);
  fprintf(g_vcd, "$timescale 1 ns $end\n");
  fprintf(g_vcd, "$comment drive of a pin:");
  for (int s = 0; s < DRIVE_SOURCES; s++)
    fprintf(g_vcd, " %d %s", s, kSourceNames[s]);
  fprintf(g_vcd, " $end\n");
  // Each signal's own name holds its pin or its part, for the readers that
  // show no scopes (sigrok, PulseView); the scopes make GTKWave's tree.
  fprintf(g_vcd, "$scope module socket $end\n");
  for (int p = 1; p <= SOCKET_PINS; p++) {
    char name[40];
    signal_name(name, sizeof name, p, chip ? chip->pin_name(p) : "");
    fprintf(g_vcd, "$scope module %s $end\n", name);
    fprintf(g_vcd, "$var wire 1 %s %s_level $end\n", id(SIG_LEVEL + p - 1),
            name);
    fprintf(g_vcd, "$var reg 4 %s %s_drive $end\n", id(SIG_DRIVE + p - 1),
            name);
    fprintf(g_vcd, "$upscope $end\n");
  }
  fprintf(g_vcd, "$upscope $end\n");
  fprintf(g_vcd, "$scope module supplies $end\n");
  fprintf(g_vcd, "$var real 64 %s supply_Vcc $end\n", id(SIG_VCC));
  fprintf(g_vcd, "$var real 64 %s supply_Vhh $end\n", id(SIG_VHH));
  fprintf(g_vcd, "$var real 64 %s supply_Vop $end\n", id(SIG_VOP));
  fprintf(g_vcd, "$upscope $end\n");
  if (chip) {
    int count;
    const char *const *modes = chip->mode_names(&count);
    fprintf(g_vcd, "$comment mode of the chip:");
    for (int m = 0; m < count; m++)
      fprintf(g_vcd, " %d %s,", m, modes[m]);
    fprintf(g_vcd, " $end\n");
    fprintf(g_vcd, "$scope module chip $end\n");
    fprintf(g_vcd, "$var reg 8 %s chip_mode $end\n", id(SIG_MODE));
    fprintf(g_vcd, "$var wire 1 %s chip_busy $end\n", id(SIG_BUSY));
    fprintf(g_vcd, "$var reg 16 %s chip_address $end\n", id(SIG_ADDRESS));
    fprintf(g_vcd, "$var reg 16 %s chip_data $end\n", id(SIG_DATA));
    fprintf(g_vcd, "$var reg 8 %s chip_command $end\n", id(SIG_COMMAND));
    fprintf(g_vcd, "$upscope $end\n");
  }
  fprintf(g_vcd, "$enddefinitions $end\n");
}

// Gathers what differs from what was shown; everything when all is set.
void changes(card &c, bool all) {
  uint64_t levels = c.levels();
  uint64_t low = c.device() ? c.device()->pulls_low(c.time()) : 0;
  for (int p = 1; p <= SOCKET_PINS; p++) {
    bool level = (levels >> (p - 1)) & 1;
    int drive = source_of(c.drive(p), (low >> (p - 1)) & 1);
    if (all || level != g_shown.level[p])
      put("%d%s\n", level ? 1 : 0, id(SIG_LEVEL + p - 1));
    if (all || drive != g_shown.drive[p])
      bits((unsigned)drive, 4, SIG_DRIVE + p - 1);
    g_shown.level[p] = level;
    g_shown.drive[p] = drive;
  }
  const struct {
    float now, *shown;
    int signal;
  } supplies[] = {{c.vcc_volts(), &g_shown.vcc, SIG_VCC},
                  {c.vhh_volts(), &g_shown.vhh, SIG_VHH},
                  {c.vop_volts(), &g_shown.vop, SIG_VOP}};
  for (const auto &v : supplies) {
    if (all || v.now != *v.shown)
      put("r%.3f %s\n", (double)v.now, id(v.signal));
    *v.shown = v.now;
  }
  if (!g_has_chip)
    return;
  chip_state s = c.device()->state();
  chip_state &o = g_shown.chip;
  if (all || s.mode != o.mode)
    bits((unsigned)s.mode, 8, SIG_MODE);
  if (all || s.busy != o.busy)
    put("%d%s\n", s.busy ? 1 : 0, id(SIG_BUSY));
  if (all || s.address != o.address)
    bits(s.address, 16, SIG_ADDRESS);
  if (all || s.data != o.data)
    bits(s.data, 16, SIG_DATA);
  if (all || s.command != o.command)
    bits(s.command, 8, SIG_COMMAND);
  o = s;
}

}  // namespace

const char *pin_source_name(pin_source s) { return kSourceNames[s]; }

void vcd_open(FILE *dump, card &c) {
  g_vcd = dump;
  g_has_chip = c.device() != nullptr;
  g_started = false;
  header(c);
}

bool vcd_active(void) { return g_vcd != nullptr; }

void vcd_sample(card &c, uint64_t t_ns) {
  if (!g_vcd)
    return;
  uint64_t pulls = c.device() ? c.device()->pulls_low(c.time()) : 0;
  chip_state s = g_has_chip ? c.device()->state() : chip_state();
  const chip_state &o = g_shown.chip;
  bool same_chip = s.mode == o.mode && s.busy == o.busy &&
                   s.address == o.address && s.data == o.data &&
                   s.command == o.command;
  if (g_started && c.drive_changes() == g_drive_changes && pulls == g_pulls &&
      same_chip)
    return;
  g_drive_changes = c.drive_changes();
  g_pulls = pulls;
  g_used = 0;
  changes(c, !g_started);
  if (!g_started) {
    fprintf(g_vcd, "#%llu\n$dumpvars\n%.*s$end\n", (unsigned long long)t_ns,
            (int)g_used, g_changes);
    g_started = true;
  } else if (g_used) {
    fprintf(g_vcd, "#%llu\n%.*s", (unsigned long long)t_ns, (int)g_used,
            g_changes);
  }
}

void vcd_close(void) { g_vcd = nullptr; }

bool vcd_first_line(const char *line, size_t length) {
  return length == strlen(kFirstLine) && memcmp(line, kFirstLine, length) == 0;
}

}  // namespace sim
