// A platform for unit tests: every port access is recorded and, when a
// virtual card is attached, served by it; keys, ticks and the program's end
// are under the test's control.
#ifndef TESTS_FAKE_FAKE_PLATFORM_H
#define TESTS_FAKE_FAKE_PLATFORM_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/util/port_trace.h"

namespace sim {
class card;
}

namespace fake {

// A port access, and a register write or read as the hardware layer makes
// it: id port, then data port.
using access = port_trace::access;
using reg = port_trace::reg;

// Back to a fresh machine: no card, empty trace, keys and access record
// (tests/fake/access_record.h), ticks at 0.
void reset();
// reset(), then the hardware layer's start state (reset_card_state: the
// default base, every shadow byte 0) and its idle state (init_h), with the
// trace emptied: where most register tests start.
void reset_to_idle();

const std::vector<access> &trace();
void clear_trace();
// The trace folded into register accesses (an id-port write followed by a
// data-port write or read); accesses that do not pair up are skipped.
std::vector<reg> regs();
// A register write or read as a test expects it.
inline reg W(int id, int value) { return {true, id, value}; }
inline reg R(int id, int value) { return {false, id, value}; }
std::vector<reg> reg_writes();
// How many times the register id was read.
int reads_of(int id);

// Port reads answered by a virtual card; without one by reader (default
// 0xFF for every read).
void attach_card(sim::card *card);
void set_reader(std::function<uint8_t(uint16_t port)> reader);

// Key bytes as con_getch gives them (0 then scan code for extended keys).
void set_keys(const std::string &bytes);
size_t keys_left();
// Called before each key byte is read, for what a test checks whenever the
// program waits for the user (the socket dead); reset() removes it.
void set_key_hook(std::function<void()> hook);

// Tick source; by default the ticks stay where set_ticks put them.
void set_ticks(int32_t value);
void set_tick_source(std::function<int32_t()> source);
uint64_t loop_units();
// The virtual clock, as the host's ALL03_CLOCK=virtual keeps it: every port
// access and every delay-loop unit takes 1 us. It never goes back, not even
// at reset, so a chip's timers stay sound from one test to the next.
uint64_t now_ns();

// A stop as Linux job control makes one: after that many more port writes
// the platform idles the socket (init_h) and takes it; the program's port
// accesses are dropped (reads give 0xFF) and plat_socket_taken is true
// until its next key.
// 0: never.
void take_socket_after(int writes);

// Names as DOS takes them (bytes 80h-FFh, the code page's letters) or as
// the host build does (32 to 126 only, the default).
void set_code_page_names(bool on);

// Text lines ended as DOS ends them (CR LF), not as Linux does (LF), until
// reset().
void end_lines_as_dos(bool dos);

int clears();      // con_cleared calls
int flushes();     // con_flush calls
bool break_off();  // between break_disable and break_restore
int break_disables();
int break_restores();

// Runs body; returns -1 when it came back normally, the status when it
// called plat_exit, and -2 when it asked for a key after the script ended.
int run(const std::function<void()> &body);

}  // namespace fake

#endif
