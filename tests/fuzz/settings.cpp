// The virtual machine's settings from any environment: the input cut at
// its NUL bytes into NAME=VALUE strings (the first of a name counts, as
// for getenv), read for each program. Either the settings are refused with
// a message that names a variable whose value is not understood (a fault
// list that could never act among them), or every setting is one its
// variable allows.
#include "pc/settings.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

#include "sim/catalogue.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

std::map<std::string, std::string> g_env;

const char *lookup(const char *name) {
  auto it = g_env.find(name);
  return it == g_env.end() ? nullptr : it->second.c_str();
}

bool one_of(const std::string &v, const char *a, const char *b,
            const char *c = nullptr) {
  return v == a || v == b || (c && v == c);
}

// A port: hexadecimal digits, 0x before them allowed, up to ffff.
bool hex_port(const std::string &v) {
  size_t i = v.compare(0, 2, "0x") == 0 || v.compare(0, 2, "0X") == 0 ? 2 : 0;
  if (i == v.size())
    return false;
  for (size_t k = i; k < v.size(); k++)
    if (!isxdigit((unsigned char)v[k]))
      return false;
  // A card's ports, base to base + 2, above the PC's own and below 10000h.
  unsigned long base = strtoul(v.c_str() + i, nullptr, 16);
  return base >= 0x100 && base <= 0xFFFD;
}

// A number of the fault list: decimal, or 0x and hexadecimal digits; up
// to nine digits.
bool fault_number(const std::string &v, long *n) {
  bool hex = v.compare(0, 2, "0x") == 0 || v.compare(0, 2, "0X") == 0;
  std::string digits = v.substr(hex ? 2 : 0);
  if (digits.empty() || digits.size() > 9)
    return false;
  for (char c : digits)
    if (!(hex ? isxdigit((unsigned char)c) : isdigit((unsigned char)c)))
      return false;
  *n = strtol(digits.c_str(), nullptr, hex ? 16 : 10);
  return true;
}

// What a fault list asks of the chip: busy, and the bad cell (the last
// one named), -1 for none.
struct chip_faults {
  bool busy = false;
  long bad_cell = -1;
};

// A comma-separated list of faults, none empty, no pin stuck both ways.
bool fault_list(const std::string &v, chip_faults *chip) {
  unsigned long long low = 0, high = 0;
  size_t start = 0;
  for (;;) {
    size_t comma = v.find(',', start);
    std::string item = v.substr(
        start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t colon = item.find(':');
    std::string name = item.substr(0, colon);
    long n = 0;
    if (item.size() >= 64)
      return false;
    if (name == "busy") {
      if (colon != std::string::npos)
        return false;
      chip->busy = true;
    } else if (colon == std::string::npos ||
               !fault_number(item.substr(colon + 1), &n)) {
      return false;
    } else if (name == "stuck-low" || name == "stuck-high") {
      if (n < 1 || n > 40)
        return false;
      (name == "stuck-low" ? low : high) |= 1ull << (n - 1);
    } else if (name == "bad-cell") {
      chip->bad_cell = n;
    } else if (name != "flaky-card") {
      return false;
    }
    if (comma == std::string::npos)
      return (low & high) == 0;
    start = comma + 1;
  }
}

// Faults that can act: on the virtual card, a chip's on a chip, a bad
// cell inside its flash.
bool faults_act(const char *program, const chip_faults &f) {
  const char *card = lookup("ALL03_CARD");
  if (card && strcmp(card, "virtual") != 0)
    return false;
  const char *chip = lookup("ALL03_CHIP");
  unsigned cells =
      sim::chip_flash_bytes(chip ? chip : sim::default_chip(program));
  return (!f.busy && f.bad_cell < 0) || (cells > 0 && f.bad_cell < (long)cells);
}

bool understood(const char *program, const std::string &name,
                const std::string &v) {
  if (name == "ALL03_CARD")
    return one_of(v, "virtual", "none", "ports");
  if (name == "ALL03_CARD_BASE")
    return hex_port(v);
  if (name == "ALL03_CLOCK")
    return one_of(v, "system", "virtual");
  if (name == "ALL03_CHIP")
    return sim::chip_known(v.c_str());
  chip_faults f;
  if (name == "ALL03_FAULT")
    return fault_list(v, &f) && faults_act(program, f);
  if (name == "ALL03_TRACE" || name == "ALL03_CHIP_FILE" ||
      name == "ALL03_SIM_LOG" || name == "ALL03_VCD")
    return !v.empty();
  return true;  // not one of the machine's variables
}

// A message buffer too small for the message: cut, terminated, nothing
// written past it.
void check_small_buffer(const char *program) {
  char error[40];
  memset(error, 0x5A, sizeof error);
  pc::settings s;
  const size_t size = 8;
  if (!pc::parse_settings(program, lookup, &s, error, size))
    FUZZ_CHECK(fuzz::terminated(error, size));
  for (size_t i = size; i < sizeof error; i++)
    FUZZ_CHECK(error[i] == 0x5A);
}

void check_program(const char *program) {
  char error[512] = "";
  pc::settings s;
  bool ok = pc::parse_settings(program, lookup, &s, error, sizeof error);
  FUZZ_CHECK(fuzz::terminated(error, sizeof error));
  bool all_understood = true;
  for (const auto &e : g_env)
    all_understood = all_understood && understood(program, e.first, e.second);
  FUZZ_CHECK_SAYS(ok == all_understood, error);
  if (!ok) {
    bool named = false;
    for (const auto &e : g_env) {
      // The fault list names the item it did not understand.
      std::string said =
          e.first + "=" + (e.first == "ALL03_FAULT" ? "..." : e.second);
      size_t n =
          said.size() < sizeof error - 1 ? said.size() : sizeof error - 1;
      if (!understood(program, e.first, e.second) &&
          strncmp(error, said.c_str(), n) == 0)
        named = true;
    }
    FUZZ_CHECK_SAYS(named, error);
    return;
  }
  const char *card = lookup("ALL03_CARD");
  static const char *const kinds[] = {"virtual", "none", "ports"};
  FUZZ_CHECK(s.card >= pc::CARD_VIRTUAL && s.card <= pc::CARD_PORTS);
  FUZZ_CHECK(!card || strcmp(card, kinds[s.card]) == 0);
  const char *base = lookup("ALL03_CARD_BASE");
  FUZZ_CHECK(s.card_base == (base ? strtoul(base, nullptr, 16) : 0x2E0));
  const char *clock = lookup("ALL03_CLOCK");
  FUZZ_CHECK(s.virtual_clock == (clock && strcmp(clock, "virtual") == 0));
  FUZZ_CHECK(s.chip && sim::chip_known(s.chip));
  const char *chip = lookup("ALL03_CHIP");
  FUZZ_CHECK(!chip || strcmp(s.chip, chip) == 0);
  FUZZ_CHECK(s.trace == lookup("ALL03_TRACE"));
  FUZZ_CHECK(s.chip_file == lookup("ALL03_CHIP_FILE"));
  FUZZ_CHECK(s.sim_log == lookup("ALL03_SIM_LOG"));
  FUZZ_CHECK(s.vcd == lookup("ALL03_VCD"));
  FUZZ_CHECK(!lookup("ALL03_FAULT") || s.fault.busy || s.fault.stuck_low ||
             s.fault.stuck_high || s.fault.bad_cell >= 0 ||
             s.fault.flaky_after >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  g_env.clear();
  for (const std::string &entry : fuzz::split(data, size)) {
    size_t eq = entry.find('=');
    if (eq != std::string::npos)
      g_env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  }
  check_program("avrprog");
  check_program("mcsprog");
  check_program("dosmachine");
  check_small_buffer("mcsprog");
  return 0;
}
