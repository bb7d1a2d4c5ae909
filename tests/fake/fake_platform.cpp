#include "tests/fake/fake_platform.h"

#include <setjmp.h>
#include <stdio.h>

#include "all03/all03.h"
#include "platform/platform.h"
#include "sim/card.h"
#include "sim/clock.h"
#include "tests/fake/access_record.h"

namespace fake {
namespace {

std::vector<access> g_trace;
sim::card *g_card = nullptr;
std::function<uint8_t(uint16_t)> g_reader;
std::string g_keys;
size_t g_key_pos = 0;
std::function<void()> g_key_hook;
int32_t g_ticks = 0;
std::function<int32_t()> g_tick_source;
uint64_t g_units = 0;
uint64_t g_now_ns = 0;
int g_clears = 0, g_flushes = 0, g_disables = 0, g_restores = 0;
bool g_break_off = false;
jmp_buf *g_escape = nullptr;
int g_take_after = 0;  // port writes until the socket is taken; 0: never
bool g_taken = false, g_taking = false;
bool g_code_page = false;  // plat_code_page_names
int g_exit_status = 0;
bool g_dos_lines = false;

}  // namespace

void reset() {
  g_trace.clear();
  g_card = nullptr;
  g_reader = nullptr;
  g_keys.clear();
  g_key_pos = 0;
  g_key_hook = nullptr;
  g_ticks = 0;
  g_tick_source = nullptr;
  g_units = 0;
  g_clears = g_flushes = g_disables = g_restores = 0;
  g_break_off = false;
  g_take_after = 0;
  g_taken = false;
  g_code_page = false;
  g_dos_lines = false;
  clear_access_record();
}

void take_socket_after(int writes) { g_take_after = writes; }
void end_lines_as_dos(bool dos) { g_dos_lines = dos; }
void set_code_page_names(bool on) { g_code_page = on; }

void reset_to_idle() {
  reset();
  reset_card_state();
  init_h();
  g_trace.clear();
}

const std::vector<access> &trace() { return g_trace; }
void clear_trace() { g_trace.clear(); }

std::vector<reg> regs() { return port_trace::regs(g_trace); }

std::vector<reg> reg_writes() {
  std::vector<reg> out;
  for (const reg &r : regs())
    if (r.write)
      out.push_back(r);
  return out;
}

int reads_of(int id) {
  int n = 0;
  for (const reg &r : regs())
    if (!r.write && r.id == id)
      n++;
  return n;
}

void attach_card(sim::card *card) { g_card = card; }
void set_reader(std::function<uint8_t(uint16_t)> reader) {
  g_reader = std::move(reader);
}

void set_keys(const std::string &bytes) {
  g_keys = bytes;
  g_key_pos = 0;
}
size_t keys_left() { return g_keys.size() - g_key_pos; }
void set_key_hook(std::function<void()> hook) { g_key_hook = std::move(hook); }

void set_ticks(int32_t value) { g_ticks = value; }
void set_tick_source(std::function<int32_t()> source) {
  g_tick_source = std::move(source);
}
uint64_t loop_units() { return g_units; }
uint64_t now_ns() { return g_now_ns; }

int clears() { return g_clears; }
int flushes() { return g_flushes; }
bool break_off() { return g_break_off; }
int break_disables() { return g_disables; }
int break_restores() { return g_restores; }

int run(const std::function<void()> &body) {
  jmp_buf here;
  jmp_buf *outer = g_escape;
  g_escape = &here;
  int r = setjmp(here);
  if (r == 0) {
    body();
    r = -1;
  } else if (r == 1) {
    r = g_exit_status;
  } else {
    r = -2;
  }
  g_escape = outer;
  fflush(stdout);
  return r;
}

}  // namespace fake

using namespace fake;

void plat_start(int, char **, const plat_program *) {}

// The stop: the socket idled by the hardware layer's own routine first.
static void take_socket(void) {
  g_taking = true;
  init_h();
  g_taking = false;
  g_taken = true;
}

void port_out(uint16_t port, uint8_t value) {
  if (g_take_after > 0 && !g_taking && --g_take_after == 0)
    take_socket();
  if (g_taken)
    return;
  g_trace.push_back({true, port, value});
  g_now_ns += sim::PORT_ACCESS_NS;
  if (g_card) {
    g_card->set_time(g_now_ns);
    g_card->out(port, value);
  }
}

uint8_t port_in(uint16_t port) {
  if (g_taken)
    return 0xFF;
  uint8_t v = 0xFF;
  g_now_ns += sim::PORT_ACCESS_NS;
  if (g_card) {
    g_card->set_time(g_now_ns);
    v = g_card->in(port);
  } else if (g_reader)
    v = g_reader(port);
  g_trace.push_back({false, port, v});
  return v;
}

int32_t bios_ticks(void) { return g_tick_source ? g_tick_source() : g_ticks; }

int con_getch(void) {
  g_taken = false;
  if (g_key_hook)
    g_key_hook();
  if (g_key_pos >= g_keys.size()) {
    if (g_escape)
      longjmp(*g_escape, 2);
    return 13;
  }
  return (unsigned char)g_keys[g_key_pos++];
}

void con_cleared(void) { ++g_clears; }
void con_flush(void) {
  ++g_flushes;
  fflush(stdout);
}
void break_disable(void) {
  ++g_disables;
  g_break_off = true;
}
void break_restore(void) {
  ++g_restores;
  g_break_off = false;
}
void loop_unit(void) {
  ++g_units;
  g_now_ns += sim::LOOP_UNIT_NS;
}

void plat_exit(int status) {
  g_exit_status = status;
  if (g_escape)
    longjmp(*g_escape, 1);
  fprintf(stderr, "plat_exit(%d) outside fake::run\n", status);
  _Exit(99);
}

bool plat_socket_taken(void) { return g_taken; }

// The host build's level codes.
enum plat_sum plat_level_sum(void) { return PLAT_SUM_ROUNDED; }
bool plat_code_page_names(void) { return g_code_page; }

const char *plat_line_end(void) { return fake::g_dos_lines ? "\r\n" : "\n"; }
