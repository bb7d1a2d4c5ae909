// The PC itself: a 386 without a coprocessor on unicorn (cpu.cpp), the
// CPU model it shows the program (cpu_model.cpp), 1 MB and the HMA of
// memory mapped in pieces (memory_map.cpp), the ROM with the interrupt
// vectors (rom.cpp), the .EXE loader (loader.cpp), and the terminal as its
// keyboard and screen (console.cpp).
#ifndef TOOLS_DOSMACHINE_BOARD_BOARD_H
#define TOOLS_DOSMACHINE_BOARD_BOARD_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tools/dosmachine/dos_machine.h"

namespace dosm {

const uint32_t MEMORY_SIZE = 0x110000;  // 1 MB and the HMA
const uint16_t MEMORY_TOP = 0xA000;     // 640 KB: DOS's memory ends there
// The ROM segment. Its IRET stubs lie at E000h, the CPU's set-up at F000h;
// the DPMI host's mode-switch entry at D000h (dpmi/mode_switch.cpp); the return
// and stack of the program's INT 24h handler and the device header it is
// shown at C7E0h to C812h (dos/critical_error.cpp).
const uint16_t ROM_SEG = 0xF000;

// Linear addresses of real mode.
inline uint32_t linear(uint16_t seg, uint32_t off) {
  return ((uint32_t)seg << 4) + (off & 0xFFFF);
}

// The CPU (cpu.cpp). The registers as the services see them: the CPU's,
// or while the DPMI host serves a real-mode call (function 0300h), those of
// its call record, 25 words: EDI, ESI, EBP, a reserved dword, EBX, EDX,
// ECX, EAX, then FLAGS, ES, DS, FS, GS, IP, CS, SP and SS.
const int CALL_RECORD_WORDS = 25;
uint16_t reg16(machine &m, int reg);
void set_reg16(machine &m, int reg, uint16_t value);
void set_carry(machine &m, bool on);
// The CPU's own, 32 bits wide.
uint32_t reg32(machine &m, int reg);
// The CPU at the program's start: no coprocessor (CR0's MP, EM and TS set),
// its registers as DOS leaves them for the .EXE in m.at. Then, once the
// machine's hooks are in, it runs the program until it is stopped.
void cpu_reset(machine &m);
void cpu_run(machine &m);

// DOSMACHINE_CPU read (false, with a message, when not understood); for an
// older CPU than the 386, its FLAGS and its instruction set put in force
// for what runs from now on (cpu_model.cpp).
bool cpu_model_from_env(cpu_model *model, std::string *error);
void cpu_model_install(machine &m);

// Maps guest memory over [base, base + size) where it is not mapped yet
// (memory_map.cpp); false when unicorn refuses it.
bool memory_map(machine &m, uint32_t base, uint32_t size);

// The ROM (rom.cpp): an IRET for every interrupt vector, which are then
// the machine's own handlers; the services are the machine's hooks on
// them. Interrupt vectors, in guest memory at 0000:0000. Whether vector n
// still leads to the machine's own handler, and the vector set back to it.
void rom_install(machine &m);
uint32_t get_vector(machine &m, uint8_t n);
void set_vector(machine &m, uint8_t n, uint32_t seg_off);
bool machine_handler(machine &m, uint8_t n);
void set_machine_vector(machine &m, uint8_t n);

// Loading (loader.cpp), as DOS loads an .EXE, into m.at.
bool load_exe(machine &m, const std::string &path,
              const std::vector<std::string> &args, std::string *error);
// The same for the file's bytes, d; path names the program in the
// environment and in the message.
bool load_exe_image(machine &m, const std::string &d, const std::string &path,
                    const std::vector<std::string> &args, std::string *error);

// Keyboard and screen (console.cpp): the terminal in raw mode while the
// machine runs; look is called while a key is waited for, so that a signal
// that ends the machine is acted on there.
void console_setup(void (*look)(void));
void console_restore(void);
// The terminal given back while the machine is stopped (Ctrl-Z), and key
// mode taken again when it goes on; both safe in a signal handler.
void console_suspend(void);
void console_resume(void);
// Key bytes as DOS service 08h gives them, -1 when input has ended.
int console_key(void);
void console_write(const char *data, size_t size);

}  // namespace dosm

#endif
