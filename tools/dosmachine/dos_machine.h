// An emulated DOS PC for the DOS builds: a 386 (unicorn), the DOS and BIOS
// services the programs use, a DPMI host for the 32-bit builds, and the
// virtual ALL03 card on the I/O ports: the PC of pc/machine.h,
// set up from the same environment variables as the host build.
//
// Its rooms, each with one header that says what it offers:
//   board/    the PC itself: CPU, memory, ROM and vectors, the .EXE loader,
//             keyboard and screen (board/board.h)
//   drive/    drive C: on the host folder: DOS's names, the host's files
//             behind them, the drive's conditions (drive/drive.h)
//   dos/      the DOS and BIOS services (dos/services.h)
//   dpmi/     the DPMI 0.9 host of the 32-bit builds (dpmi/dpmi_host.h)
//   product/  what ties the machine to avrprog and mcsprog: the card on the
//             ports, the socket left idle, the delay loop on the machine's
//             clock, the endings as the host build's (product/product.h)
// main.cpp runs them in turn. This header holds what they all share.
#ifndef TOOLS_DOSMACHINE_DOS_MACHINE_H
#define TOOLS_DOSMACHINE_DOS_MACHINE_H

#include <stdint.h>
#include <unicorn/unicorn.h>

#include <string>

namespace dosm {

// Status of a run the machine itself ended: a program that did what no
// DOS program of ours may (an unknown service, a CPU fault, a break vector
// left pointing into it).
const int MACHINE_FAULT = 125;

// Which of the DOS builds the .EXE is (board/loader.cpp).
enum program_build { BUILD_16BIT, BUILD_32BIT };

// Where the program sits in the 1 MB address space.
struct layout {
  uint16_t env_seg;   // environment block
  uint16_t psp_seg;   // program segment prefix
  uint16_t load_seg;  // first paragraph of the load module
  uint16_t cs, ip, ss, sp;
  uint16_t block_paras;  // the program's DOS memory block, from the PSP
  program_build build;
};

// The CPU it shows the program (board/cpu_model.cpp): a 386 unless
// DOSMACHINE_CPU names an older one.
enum cpu_model { CPU_8086, CPU_286, CPU_386 };

struct machine {
  uc_engine *uc = nullptr;
  std::string program;  // "avrprog" or "mcsprog": the .EXE's name
  layout at{};
  // The registers of a DPMI real-mode call record (25 words), which the
  // services read and write in place of the CPU's while it is served.
  uint16_t *reflected = nullptr;
  bool running = true;
  bool input_ended = false;  // stopped for want of keys, not by the program
  uint32_t dos_break = 0;    // DOS's own INT 23h handler
  cpu_model cpu = CPU_386;
  int status = 0;
};

// The program stopped by the machine: the message on standard error,
// status MACHINE_FAULT.
void fail(machine &m, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace dosm

#endif
