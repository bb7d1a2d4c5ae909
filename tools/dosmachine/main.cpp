// dosmachine [--map FILE] [--delays FILE] PROGRAM.EXE [ARGS...]: runs a
// 16-bit or 32-bit DOS build of avrprog or mcsprog on an emulated PC with
// the virtual ALL03 card, set up by the host build's environment variables
// (ALL03_CARD, ALL03_CHIP, ALL03_TRACE, ALL03_CLOCK, ...), but on the
// virtual clock unless ALL03_CLOCK says otherwise. --map names the linker
// map with loop_unit (beside the .EXE unless given), --delays a file for
// the delay log (delay_log.cpp); DOSMACHINE_CPU=8086 or 286 shows the
// program an older CPU than the 386 (cpu_model.cpp), and the DOSMACHINE_DISK*,
// DOSMACHINE_FAIL, DOSMACHINE_END and DOSMACHINE_CALL_LOG variables make its
// drive fail on purpose, end the machine at a call, and write its calls
// down (dos_disk.cpp). The exit status is the program's; 125 when the machine
// stopped it (an unknown service, a CPU fault, a break or critical-error
// vector left pointing into the ended program, or a DPMI
// client that kept what the host gave it); 2 when a file of the machine
// failed; 3 when its input ended; a signal ends it as it ends the host
// build (endings.cpp).
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "pc/machine.h"
#include "pc/machine_files.h"
#include "pc/settings.h"
#include "sim/clock.h"
#include "tools/dosmachine/dos_files.h"

namespace dosm {

namespace {

const uint32_t MEMORY_SIZE = 0x110000;  // 1 MB and the HMA
const uint16_t ROM_SEG = 0xF000;
const uint16_t IRET_STUBS = 0xE000;  // vector n -> F000:E000 + n, an IRET
const uint16_t CR0_SETUP = 0xF000;
const uint8_t WATCHED_VECTORS[] = {0x23, 0x1B, 0x24};

void on_interrupt(uc_engine *uc, uint32_t intno, void *data) {
  (void)uc;
  machine &m = *(machine *)data;
  delay_end("int");
  if (dpmi_interrupt(m, intno))
    return;
  if (intno == 0x21)
    return int21(m);
  if (intno == 0x1A)
    return int1a(m);
  fail(m, "interrupt or CPU exception %02Xh at %04X:%04X", intno,
       reg16(m, UC_X86_REG_CS), reg16(m, UC_X86_REG_IP));
}

uint32_t on_in(uc_engine *uc, uint32_t port, int size, void *data) {
  (void)uc;
  machine &m = *(machine *)data;
  delay_end("port");
  change_over(m);
  if (size != 1)
    fail(m, "IN of %d bytes from port %04x", size, port);
  return pc::machine_in((uint16_t)port);
}

void on_out(uc_engine *uc, uint32_t port, int size, uint32_t value,
            void *data) {
  (void)uc;
  machine &m = *(machine *)data;
  delay_end("port");
  change_over(m);
  if (size != 1)
    fail(m, "OUT of %d bytes to port %04x", size, port);
  pc::machine_out((uint16_t)port, (uint8_t)value);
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

void install_rom(machine &m) {
  uint8_t iret[256];
  memset(iret, 0xCF, sizeof iret);
  uc_mem_write(m.uc, linear(ROM_SEG, IRET_STUBS), iret, sizeof iret);
  for (int n = 0; n < 256; n++)
    set_vector(m, (uint8_t)n, (uint32_t)ROM_SEG << 16 | (IRET_STUBS + n));
}

// The CPU is a 386 without a coprocessor: with MP, EM and TS set in CR0,
// every x87 instruction, WAIT too, raises exception 7, which stops the
// program. unicorn applies CR0's coprocessor bits only when an instruction
// loads it, so a few run before the program.
void remove_coprocessor(machine &m) {
  static const uint8_t kSetCr0[] = {
      0x0F, 0x20, 0xC0,        // mov eax, cr0
      0x66, 0x83, 0xC8, 0x0E,  // or eax, MP | EM | TS
      0x0F, 0x22, 0xC0,        // mov cr0, eax
  };
  uint32_t at = linear(ROM_SEG, CR0_SETUP);
  uc_mem_write(m.uc, at, kSetCr0, sizeof kSetCr0);
  set_reg16(m, UC_X86_REG_CS, ROM_SEG);
  uc_emu_start(m.uc, at, at + sizeof kSetCr0, 0, 0);
}

bool start_cpu(machine &m) {
  remove_coprocessor(m);
  set_reg16(m, UC_X86_REG_DS, m.at.psp_seg);
  set_reg16(m, UC_X86_REG_ES, m.at.psp_seg);
  set_reg16(m, UC_X86_REG_SS, m.at.ss);
  set_reg16(m, UC_X86_REG_SP, m.at.sp);
  set_reg16(m, UC_X86_REG_CS, m.at.cs);
  uint64_t flags = 0x0202;
  uc_reg_write(m.uc, UC_X86_REG_EFLAGS, &flags);
  uc_hook h;
  uc_hook_add(m.uc, &h, UC_HOOK_INTR, (void *)on_interrupt, &m, 1, 0);
  uc_hook_add(m.uc, &h, UC_HOOK_INSN, (void *)on_in, &m, 1, 0, UC_X86_INS_IN);
  uc_hook_add(m.uc, &h, UC_HOOK_INSN, (void *)on_out, &m, 1, 0, UC_X86_INS_OUT);
  if (m.loop_unit)
    uc_hook_add(m.uc, &m.loop_unit_hook, UC_HOOK_CODE, (void *)on_loop_unit, &m,
                m.loop_unit, m.loop_unit);
  cpu_model_install(m);
  uc_err e = uc_emu_start(m.uc, linear(m.at.cs, m.at.ip), MEMORY_SIZE, 0, 0);
  if (e != UC_ERR_OK && m.running) {
    fail(m, "the CPU stopped at %04X:%04X: %s", reg16(m, UC_X86_REG_CS),
         reg16(m, UC_X86_REG_IP), uc_strerror(e));
  }
  return true;
}

}  // namespace

// A pass of the program's delay loop takes the machine's clock one loop
// pass: the emulated CPU keeps the host build's pace.
void on_loop_unit(uc_engine *uc, uint64_t address, uint32_t size, void *data) {
  (void)uc, (void)address, (void)size, (void)data;
  loop_pass();
}

uint16_t reg16(machine &m, int reg) {
  if (m.reflected)
    return *reflected_reg(m, reg);
  uint64_t v = 0;
  uc_reg_read(m.uc, reg, &v);
  return (uint16_t)v;
}

void set_reg16(machine &m, int reg, uint16_t value) {
  if (m.reflected) {
    *reflected_reg(m, reg) = value;
    return;
  }
  uint64_t v = value;
  uc_reg_write(m.uc, reg, &v);
}

void set_carry(machine &m, bool on) {
  if (m.reflected) {
    uint16_t *f = reflected_reg(m, UC_X86_REG_FLAGS);
    *f = (uint16_t)(on ? *f | 1 : *f & ~1);
    return;
  }
  uint64_t flags = 0;
  uc_reg_read(m.uc, UC_X86_REG_EFLAGS, &flags);
  flags = on ? (flags | 1) : (flags & ~(uint64_t)1);
  uc_reg_write(m.uc, UC_X86_REG_EFLAGS, &flags);
}

std::string read_string(machine &m, uint16_t seg, uint16_t off) {
  std::string s;
  for (int i = 0; i < 128; i++) {
    char c;
    uc_mem_read(m.uc, linear(seg, (uint16_t)(off + i)), &c, 1);
    if (!c)
      break;
    s += c;
  }
  return s;
}

uint32_t get_vector(machine &m, uint8_t n) {
  uint16_t v[2];
  uc_mem_read(m.uc, 4u * n, v, sizeof v);
  return (uint32_t)v[1] << 16 | v[0];
}

void set_vector(machine &m, uint8_t n, uint32_t seg_off) {
  uint16_t v[2] = {(uint16_t)seg_off, (uint16_t)(seg_off >> 16)};
  uc_mem_write(m.uc, 4u * n, v, sizeof v);
}

void fail(machine &m, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  fprintf(stderr, "%s: dosmachine: ", m.program.c_str());
  vfprintf(stderr, fmt, ap);
  fprintf(stderr, "\n");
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
  uint32_t offset;
  bool have_map = find_loop_unit(map, &offset);
  if (have_map)
    g_default_clock = "virtual";
  pc::settings settings;
  if (!pc::parse_settings(m.program.c_str(), env, &settings, text,
                          sizeof text)) {
    fprintf(stderr, "%s: %s\n", m.program.c_str(), text);
    return 2;
  }
  if (!cpu_model_from_env(&m.cpu, &error) || !disk_from_env(&error)) {
    fprintf(stderr, "%s: %s\n", m.program.c_str(), error.c_str());
    return 2;
  }
  drive_recover();
  if (settings.virtual_clock && !have_map) {
    fprintf(stderr, "%s: ALL03_CLOCK=virtual needs loop_unit from %s\n",
            m.program.c_str(), map.c_str());
    return 2;
  }
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &m.uc) != UC_ERR_OK ||
      !memory_map(m, 0, MEMORY_SIZE)) {
    fprintf(stderr, "%s: dosmachine: no emulated CPU\n", m.program.c_str());
    return 2;
  }
  install_rom(m);
  dpmi_install(m);
  if (!load_exe(m, exe, args, &error)) {
    fprintf(stderr, "%s: %s\n", m.program.c_str(), error.c_str());
    return 2;
  }
  if (have_map) {
    m.loop_unit = linear(m.at.cs, offset);
    m.loop_unit_offset = offset;
  }
  // Before the machine's files are made: a write past a file-size limit
  // then fails and is said.
  endings_setup(m);
  // No real card's ports here: ALL03_CARD=ports is refused.
  if (!pc::machine_open(m.program.c_str(), settings, nullptr, text,
                        sizeof text)) {
    fprintf(stderr, "%s: %s\n", m.program.c_str(), text);
    return 2;
  }
  if (delays && !delay_log_open(delays)) {
    fprintf(stderr, "%s: %s: cannot be written\n", m.program.c_str(), delays);
    return 2;
  }
  uint32_t found[sizeof WATCHED_VECTORS];
  for (size_t v = 0; v < sizeof WATCHED_VECTORS; v++)
    found[v] = get_vector(m, WATCHED_VECTORS[v]);
  m.dos_break = get_vector(m, 0x23);

  console_setup();
  start_cpu(m);
  drive_settle();
  endings_check(m);
  console_restore();
  delay_log_close();
  pc::machine_close();
  endings_close();

  // A program that ended through DOS must have put the break vectors back.
  if (m.status != MACHINE_FAULT && !m.input_ended) {
    for (size_t v = 0; v < sizeof WATCHED_VECTORS; v++) {
      uint32_t now = get_vector(m, WATCHED_VECTORS[v]);
      if (now != found[v]) {
        fprintf(stderr,
                "%s: dosmachine: INT %02Xh vector left at %04X:%04X "
                "(was %04X:%04X)\n",
                m.program.c_str(), WATCHED_VECTORS[v], now >> 16, now & 0xFFFF,
                found[v] >> 16, found[v] & 0xFFFF);
        m.status = MACHINE_FAULT;
      }
    }
  }
  uc_close(m.uc);
  return final_status(m);
}

}  // namespace dosm

int main(int argc, char **argv) { return dosm::run(argc, argv); }
