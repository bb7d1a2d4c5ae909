#include "tests/mcs/mcs_fixture.h"

#include <string.h>

#include "all03/all03.h"
#include "mcsprog/mcsprog.h"
#include "sim/events.h"
#include "tests/fake/calibrate.h"
#include "tests/fake/fake_platform.h"

namespace mcstest {

void pulse_probe::update(const sim::pin_drive *pins, uint64_t t) {
  if (pins[31].vhh)
    saw_12v = true;
  bool prog = pins[30].high;
  bool powered = pins[40].vcc && pins[9].high;  // not the idle state's fall
  if (prog_ && !prog && powered) {
    fell_ = t;
    pending_.mode = pins[27].high | pins[28].high << 1 | pins[16].high << 2 |
                    pins[17].high << 3;
    pending_.address = 0;
    for (int i = 0; i < 8; i++)
      pending_.address |= pins[1 + i].high << i;
    for (int i = 0; i < 6; i++)
      pending_.address |= pins[21 + i].high << (8 + i);
    pending_.data = 0;
    for (int i = 0; i < 8; i++)
      pending_.data |= pins[39 - i].high << i;
    pending_.vpp_12v = pins[31].vhh;
  } else if (!prog_ && prog && fell_) {
    pending_.width_ns = t - fell_;
    pulses.push_back(pending_);
    fell_ = 0;
  }
  prog_ = prog;
  chip_->update(pins, t);
}

void reset_module_state() {
  reset_state();
  memset(flash, 0xFF, sizeof flash);
}

std::string run(void (*body)(void), const std::string &keys, int *result) {
  fake::set_keys(keys);
  testing::internal::CaptureStdout();
  int r = fake::run(body);
  std::string out = testing::internal::GetCapturedStdout();
  if (result)
    *result = r;
  return out;
}

void WithChip::SetUp() {
  fake::reset();
  use_chip("at89c52");
  fake::attach_card(&card);
  card.plug(&socket);
  reset_card_state();
  init_h();
  fake::calibrate(1000);
  reset_module_state();
  sim::clear_events();
  socket.clear();
}

void WithChip::TearDown() {
  EXPECT_EQ(sim::event_count(sim::EV_DAMAGE), 0) << sim::last_event();
  fake::attach_card(nullptr);
}

void WithChip::use_chip(const char *name) {
  chip = sim::at89c5x(*sim::find_at89_part(name));
}

std::string WithChip::command(void (*body)(void), const std::string &keys) {
  int r;
  std::string out = run(body, keys, &r);
  EXPECT_EQ(r, -1);
  EXPECT_TRUE(card.socket_dead());
  return out;
}

}  // namespace mcstest
