// An emulated DOS PC for the DOS builds: a 386 (unicorn), the DOS and BIOS
// services the programs use, a DPMI host for the 32-bit builds, and the
// virtual ALL03 card on the I/O ports: the PC of pc/machine.h,
// set up from the same environment variables as the host build.
#ifndef TOOLS_DOSMACHINE_DOS_MACHINE_H
#define TOOLS_DOSMACHINE_DOS_MACHINE_H

#include <stddef.h>
#include <stdint.h>
#include <unicorn/unicorn.h>

#include <string>
#include <vector>

namespace dosm {

// Status of a run the machine itself ended: a program that did what no
// DOS program of ours may (an unknown service, a CPU fault, a break vector
// left pointing into it).
const int MACHINE_FAULT = 125;

// Where the program sits in the 1 MB address space.
struct layout {
  uint16_t env_seg;   // environment block
  uint16_t psp_seg;   // program segment prefix
  uint16_t load_seg;  // first paragraph of the load module
  uint16_t cs, ip, ss, sp;
  uint16_t block_paras;  // the program's DOS memory block, from the PSP
};

// The CPU it shows the program (cpu_model.cpp): a 386 unless
// DOSMACHINE_CPU names an older one.
enum cpu_model { CPU_8086, CPU_286, CPU_386 };

struct machine {
  uc_engine *uc = nullptr;
  std::string program;  // "avrprog" or "mcsprog": the .EXE's name
  layout at{};
  uint32_t loop_unit = 0;  // linear address watched for the virtual clock
  uint32_t loop_unit_offset = 0;  // its offset in the map
  uc_hook loop_unit_hook = 0;
  // The registers of a DPMI real-mode call record (25 words), which the
  // services read and write in place of the CPU's while it is served.
  uint16_t *reflected = nullptr;
  bool running = true;
  bool input_ended = false;  // stopped for want of keys, not by the program
  uint32_t dos_break = 0;    // DOS's own INT 23h handler
  cpu_model cpu = CPU_386;
  int status = 0;
};

// Loading (loader.cpp).
bool load_exe(machine &m, const std::string &path,
              const std::vector<std::string> &args, std::string *error);
// The same for the file's bytes, d; path names the program in the
// environment and in the message.
bool load_exe_image(machine &m, const std::string &d, const std::string &path,
                    const std::vector<std::string> &args, std::string *error);
// The address of loop_unit from the GNU ld map beside the .EXE.
bool find_loop_unit(const std::string &map_path, uint32_t *offset);

// Linear addresses and guest memory.
inline uint32_t linear(uint16_t seg, uint32_t off) {
  return ((uint32_t)seg << 4) + (off & 0xFFFF);
}
uint16_t reg16(machine &m, int reg);
void set_reg16(machine &m, int reg, uint16_t value);
void set_carry(machine &m, bool on);
std::string read_string(machine &m, uint16_t seg, uint16_t off);

// Maps guest memory over [base, base + size) where it is not mapped yet
// (memory.cpp); false when unicorn refuses it.
bool memory_map(machine &m, uint32_t base, uint32_t size);

// Interrupt vectors, in guest memory at 0000:0000.
uint32_t get_vector(machine &m, uint8_t n);
void set_vector(machine &m, uint8_t n, uint32_t seg_off);

// DOSMACHINE_CPU read (false, with a message, when not understood); for an
// older CPU than the 386, its FLAGS and its instruction set put in force
// for what runs from now on.
bool cpu_model_from_env(cpu_model *model, std::string *error);
void cpu_model_install(machine &m);

// The machine's own handler of vector n, as installed at start
// (dpmi_real_mode.cpp): whether the vector still leads there, and the
// vector set back to it.
bool machine_handler(machine &m, uint8_t n);
void set_machine_vector(machine &m, uint8_t n);

// Services (dos_services.cpp, dos_files.cpp, bios.cpp).
void int21(machine &m);
// Service 3Fh on standard input: the bytes of a file or of the null
// device as they are (key_file.cpp); keys through a pipe are the
// keyboard's instead, and standard input the console.
void read_keys(machine &m);
bool keys_through_pipe(void);
bool keys_from_null_device(void);  // standard input is /dev/null: NUL
// Keys from the keyboard: standard input a terminal or a pipe.
bool keys_from_keyboard(void);
// The next key of the keyboard, or the next byte of a file or of NUL as it
// is; -1 at the end.
int standard_input_byte(void);
void int1a(machine &m);

// DOS memory blocks (dos_memory.cpp): services 48h, 49h and 4Ah, and the
// same for the DPMI host.
void dos_memory(machine &m);
bool dos_allocate(machine &m, uint16_t paragraphs, uint16_t *segment,
                  uint16_t *largest);
bool dos_free(machine &m, uint16_t segment);
bool dos_block_size(machine &m, uint16_t segment, uint16_t *paragraphs);

// The DPMI host (dpmi_*.cpp): set up with the ROM; every interrupt passes
// it first, and it takes those it serves (true).
void dpmi_install(machine &m);
bool dpmi_interrupt(machine &m, uint32_t intno);
uint16_t *reflected_reg(machine &m, int reg);

// Console (console.cpp): the terminal in raw mode while the machine runs;
// key bytes as DOS service 08h gives them, -1 when input has ended.
void console_setup(void);
void console_restore(void);
// The terminal given back while the machine is stopped (Ctrl-Z), and key
// mode taken again when it goes on; both safe in a signal handler.
void console_suspend(void);
void console_resume(void);
int console_key(void);
void console_write(const char *data, size_t size);

// The delay loop (main.cpp): the hook on loop_unit, in real mode and in
// protected mode, runs one pass of the machine's clock (delay_log.cpp),
// which the delay log times when it is open; a port access or an
// interrupt ends the delay.
void on_loop_unit(uc_engine *uc, uint64_t address, uint32_t size, void *data);
bool delay_log_open(const char *path);
void delay_log_close(void);
void loop_pass(void);
void delay_end(const char *what);

void fail(machine &m, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));

// The ways the machine ends a program on its own, as the host build ends
// (endings.cpp, idle_socket.cpp): the socket made idle by the machine, at
// the base of the program's last register write.
void idle_socket(machine &m);
// The signals caught, once the program is loaded.
void endings_setup(machine &m);
// A signal that arrived ends the machine cleanly now (the break keys'
// signals not while the program's own handlers are on their vectors).
void endings_check(machine &m);
// The same from a key wait.
void endings_look(void);
// A point where no DOS call on the drive is under way (any other service,
// a port access, the clock, the end): a change of the program's files is
// over, and the folder takes it (drive_store.cpp); a signal that waited
// for that ends the machine now.
void change_over(machine &m);
// Around each DOS call on the drive: a signal that came before it ends the
// machine first, where no change is under way; one that comes during it is
// acted on after it, or at the end of the change it began.
void drive_call_begins(machine &m);
void drive_call_ends(machine &m);
// The program ended: the signal dispositions as they were found.
void endings_close(void);
// The input ended where a key was wanted: socket idle, said, status 3.
void input_ended(machine &m);
// The status the machine ends with: 2 when one of its files failed.
int final_status(machine &m);

}  // namespace dosm

#endif
