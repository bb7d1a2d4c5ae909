// What ties the machine to this product, avrprog and mcsprog on the ALL03
// card: the card on the I/O ports, the socket left idle by the hardware
// layer's own code, the programs' delay loop on the machine's clock, and
// the ways the machine ends a program on its own, each as the host build
// ends. The other rooms call the endings' points below where a signal may
// be acted on.
#ifndef TOOLS_DOSMACHINE_PRODUCT_PRODUCT_H
#define TOOLS_DOSMACHINE_PRODUCT_PRODUCT_H

#include <stdint.h>

#include <string>

#include "tools/dosmachine/dos_machine.h"

namespace dosm {

// The card on the I/O ports (ports.cpp): the CPU's IN and OUT of a byte
// go to the PC of pc/machine.h, and so to the card in force.
void card_on_ports(machine &m);

// The socket made idle by the machine itself (idle_socket.cpp), where it
// ends a program on its own: the hardware layer's idle state (init_h) at
// the base of the program's last register write, with the supply level
// code of the program's build (m.at.build, as the loader found it).
void idle_socket(machine &m);

// The programs' delay loop (delay_loop.cpp): loop_unit, found in the GNU
// ld map beside the .EXE (false where the map has none). Each pass of it
// takes the machine's clock one loop pass, so that the emulated CPU keeps
// the host build's pace. It lies at the map's offset from the base of the
// program's code: watched in real mode from CS at the start, and in
// protected mode from the base of the DPMI client's 32-bit code segment,
// once the client runs there; the real-mode watch ends at the mode switch.
bool find_loop_unit(const std::string &map_path);
void watch_loop_unit(machine &m);
void watch_loop_unit_from(machine &m, uint32_t code_base);
void unwatch_loop_unit(machine &m);
// The delay log (dosmachine --delays FILE), which times the passes; a port
// access or an interrupt ends the delay.
bool delay_log_open(const char *path);
void delay_log_close(void);
void delay_end(const char *what);

// The endings (endings.cpp): the clean end on a signal of
// pc/signal_ending.h set up with the machine's socket, console and break
// vectors, once the program is loaded; a signal that arrived is then acted
// on at pc::signal_point, which the key waits call and run's end.
void endings_setup(machine &m);
// A point where no DOS call on the drive is under way (any other service,
// a port access, the clock, the end): a change of the program's files is
// over, and the folder takes it (drive/store.cpp); a signal that waited
// for that ends the machine now.
void change_over(void);
// Around each DOS call on the drive: a signal that came before it ends the
// machine first, where no change is under way; one that comes during it is
// acted on after it, or at the end of the change it began.
void drive_call_begins(void);
void drive_call_ends(void);
// The input ended where a key was wanted: socket idle, said, status 3.
void input_ended(machine &m);
// The status the machine ends with: 2 when one of its files failed.
int final_status(machine &m);

}  // namespace dosm

#endif
