// dosmachine [--map FILE] [--delays FILE] PROGRAM.EXE [ARGS...]: runs a
// 16-bit or 32-bit DOS build of avrprog or mcsprog on an emulated PC with
// the virtual ALL03 card, set up by the host build's environment variables
// (ALL03_CARD, ALL03_CHIP, ALL03_TRACE, ALL03_CLOCK, ...), but on the
// virtual clock unless ALL03_CLOCK says otherwise. --map names the linker
// map with loop_unit (beside the .EXE unless given), --delays a file for
// the delay log (product/delay_loop.cpp); DOSMACHINE_CPU=8086 or 286 shows
// the program an older CPU than the 386 (board/cpu_model.cpp), and the
// DOSMACHINE_DISK*, DOSMACHINE_FAIL, DOSMACHINE_END and DOSMACHINE_CALL_LOG
// variables make its drive fail on purpose, end the machine at a call, and
// write its calls down (drive/conditions.cpp). The exit status is the
// program's; 125 when the machine stopped it (an unknown service, a CPU
// fault, a break or critical-error vector left pointing into the ended
// program, or a DPMI client that kept what the host gave it); 2 when a file
// of the machine failed; 3 when its input ended; a signal ends it as it
// ends the host build (pc/signal_ending.h, product/endings.cpp).
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "pc/machine.h"
#include "pc/machine_files.h"
#include "pc/settings.h"
#include "pc/signal_ending.h"
#include "platform/dos/dos_services.h"
#include "sim/message_lines.h"
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/dos/services.h"
#include "tools/dosmachine/dpmi/dpmi_host.h"
#include "tools/dosmachine/drive/drive.h"
#include "tools/dosmachine/product/product.h"

namespace dosm {

namespace {

const uint8_t WATCHED_VECTORS[] = {DOS_BREAK_INT, BIOS_BREAK_INT,
                                   DOS_CRITICAL_INT};

void on_interrupt(uc_engine *uc, uint32_t intno, void *data) {
  (void)uc;
  machine &m = *(machine *)data;
  delay_end("int");
  if (dpmi_interrupt(m, intno))
    return;
  if (intno == DOS_INT)
    return int21(m);
  if (intno == BIOS_TIME_INT)
    return int1a(m);
  fail(m, "interrupt or CPU exception %02Xh at %04X:%04X", intno,
       reg16(m, UC_X86_REG_CS), reg16(m, UC_X86_REG_IP));
}

// The clock when ALL03_CLOCK names none: the virtual one wherever the map
// lets the machine count the delay loop's passes. The emulated CPU is
// slower than the ISA bus it stands for (a port access with the program's
// code around it takes it microseconds), so that on the system clock every
// pulse the program times would reach the chip stretched; on the virtual
// clock the chip sees the timing the program asks for.
const char *g_default_clock = "system";

const char *env(const char *name) {
  const char *v = getenv(name);
  return v || strcmp(name, "ALL03_CLOCK") != 0 ? v : g_default_clock;
}

std::string program_name(const std::string &exe) {
  std::string n = exe.substr(exe.find_last_of('/') + 1);
  n = n.substr(0, n.find('.'));
  for (char &c : n)
    c = (char)tolower((unsigned char)c);
  return n;
}

std::string default_map(const std::string &exe) {
  size_t dot = exe.find_last_of('.');
  size_t slash = exe.find_last_of('/');
  std::string stem =
      (dot != std::string::npos && (slash == std::string::npos || dot > slash))
          ? exe.substr(0, dot)
          : exe;
  std::string upper = stem + ".MAP";
  return access(upper.c_str(), R_OK) == 0 ? upper : stem + ".map";
}

int usage() {
  fprintf(stderr,
          "use: dosmachine [--map FILE] [--delays FILE] PROGRAM.EXE "
          "[ARGS...]\n");
  return 2;
}

// The program runs with the machine's hooks on the CPU: the interrupts to
// the services, the ports to the card, the delay loop to the clock.
void run_program(machine &m) {
  cpu_reset(m);
  uc_hook h;
  uc_hook_add(m.uc, &h, UC_HOOK_INTR, (void *)on_interrupt, &m, 1, 0);
  card_on_ports(m);
  watch_loop_unit(m);
  cpu_run(m);
}

}  // namespace

void fail(machine &m, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char text[512];
  vsnprintf(text, sizeof text, fmt, ap);
  sim::print_message(stderr, "%s: dosmachine: %s", m.program.c_str(), text);
  va_end(ap);
  m.status = MACHINE_FAULT;
  m.running = false;
  uc_emu_stop(m.uc);
}

int run(int argc, char **argv) {
  int i = 1;
  std::string map;
  const char *delays = nullptr;
  for (; i + 1 < argc && strncmp(argv[i], "--", 2) == 0; i += 2) {
    if (strcmp(argv[i], "--map") == 0)
      map = argv[i + 1];
    else if (strcmp(argv[i], "--delays") == 0)
      delays = argv[i + 1];
    else
      return usage();
  }
  if (i >= argc)
    return usage();
  std::string exe = argv[i++];
  std::vector<std::string> args(argv + i, argv + argc);
  if (map.empty())
    map = default_map(exe);

  pc::open_standard_files();
  machine m;
  m.program = program_name(exe);
  unseen_names_start(m.program);
  std::string error;
  char text[512];
  bool have_map = find_loop_unit(map);
  if (have_map)
    g_default_clock = "virtual";
  pc::settings settings;
  if (!pc::parse_settings(m.program.c_str(), env, &settings, text,
                          sizeof text)) {
    sim::print_message(stderr, "%s: %s", m.program.c_str(), text);
    return 2;
  }
  if (!cpu_model_from_env(&m.cpu, &error) || !disk_from_env(&error)) {
    sim::print_message(stderr, "%s: %s", m.program.c_str(), error.c_str());
    return 2;
  }
  drive_recover();
  if (settings.virtual_clock && !have_map) {
    sim::print_message(stderr,
                       "%s: ALL03_CLOCK=virtual needs loop_unit from %s",
                       m.program.c_str(), map.c_str());
    return 2;
  }
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &m.uc) != UC_ERR_OK ||
      !memory_map(m, 0, MEMORY_SIZE)) {
    fprintf(stderr, "%s: dosmachine: no emulated CPU\n", m.program.c_str());
    return 2;
  }
  rom_install(m);
  dpmi_install(m);
  if (!load_exe(m, exe, args, &error)) {
    sim::print_message(stderr, "%s: %s", m.program.c_str(), error.c_str());
    return 2;
  }
  // Before the machine's files are made: a write past a file-size limit
  // then fails and is said.
  endings_setup(m);
  // No real card's ports here: ALL03_CARD=ports is refused.
  if (!pc::machine_open(m.program.c_str(), settings, nullptr, text,
                        sizeof text)) {
    sim::print_message(stderr, "%s: %s", m.program.c_str(), text);
    return 2;
  }
  if (delays && !delay_log_open(delays)) {
    sim::print_message(stderr, "%s: %s: cannot be written", m.program.c_str(),
                       delays);
    return 2;
  }
  uint32_t found[sizeof WATCHED_VECTORS];
  for (size_t v = 0; v < sizeof WATCHED_VECTORS; v++)
    found[v] = get_vector(m, WATCHED_VECTORS[v]);
  m.dos_break = get_vector(m, DOS_BREAK_INT);

  console_setup(pc::signal_point);
  run_program(m);
  drive_settle();
  pc::signal_point();
  console_restore();
  delay_log_close();
  pc::machine_close();
  pc::signal_ending_close();

  // A program that ended through DOS must have put the break vectors back.
  if (m.status != MACHINE_FAULT && !m.input_ended) {
    for (size_t v = 0; v < sizeof WATCHED_VECTORS; v++) {
      uint32_t now = get_vector(m, WATCHED_VECTORS[v]);
      if (now != found[v]) {
        sim::print_message(stderr,
                           "%s: dosmachine: INT %02Xh vector left at %04X:%04X "
                           "(was %04X:%04X)",
                           m.program.c_str(), WATCHED_VECTORS[v], now >> 16,
                           now & 0xFFFF, found[v] >> 16, found[v] & 0xFFFF);
        m.status = MACHINE_FAULT;
      }
    }
  }
  uc_close(m.uc);
  return final_status(m);
}

}  // namespace dosm

int main(int argc, char **argv) { return dosm::run(argc, argv); }
