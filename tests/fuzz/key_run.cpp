#include "tests/fuzz/key_run.h"

#include <string>

#include "all03/all03.h"
#include "sim/events.h"
#include "support/sleep.h"
#include "tests/fake/fake_platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/sandbox.h"

namespace fuzz {

namespace {

sim::card g_card;

// The BIOS tick follows the virtual clock, 54.94 ms a tick as the
// calibration takes it, so that one_ms comes out near 1000 loop units.
int32_t ticks() { return (int32_t)(fake::now_ns() / 54940000u); }

std::string live_socket() {
  char text[2048];
  g_card.describe(text, sizeof text);
  return text;
}

// Sources fighting on a pin are as bad as damage: neither may happen.
void check_nothing_harmed() {
  FUZZ_CHECK_SAYS(sim::event_count(sim::EV_DAMAGE) == 0, sim::last_event());
  FUZZ_CHECK_SAYS(sim::event_count(sim::EV_CARD) == 0, sim::last_event());
}

void at_key() {
  FUZZ_CHECK_SAYS(g_card.socket_dead(), live_socket());
  check_nothing_harmed();
  fake::clear_trace();
}

}  // namespace

void key_run_setup() {
  quiet_stdout();
  fake::reset();
  fake::set_tick_source(ticks);
  if (test_timer() != 0)
    abort();
}

void key_run(const uint8_t *data, size_t size, sim::socket_device *chip,
             void (*body)(void), const std::vector<long> &image_sizes) {
  sandbox_empty();
  fake::reset();
  fake::set_tick_source(ticks);
  g_card = sim::card();
  g_card.plug(chip);
  fake::attach_card(&g_card);
  reset_card_state();
  init_h();
  sim::clear_events();
  fake::set_keys(std::string((const char *)data, size));
  fake::set_key_hook(at_key);
  int r = fake::run(body);
  // The menu returns on Q; otherwise the keys ran out (-2). It never ends
  // the program.
  FUZZ_CHECK(r == -1 || r == -2);
  FUZZ_CHECK_SAYS(g_card.socket_dead(), live_socket());
  check_nothing_harmed();
  for (const auto &f : sandbox_files()) {
    bool image = false;
    for (long s : image_sizes)
      image = image || f.second == s;
    FUZZ_CHECK_SAYS(image, f.first + ": " + std::to_string(f.second));
  }
  fake::attach_card(nullptr);
  fake::reset();
}

}  // namespace fuzz
