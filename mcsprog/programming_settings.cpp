// The model, programming voltage and pulse settings: the setters that the
// options and the settings screen (menu key T) share, the pulse they give,
// and the settings line on the screens.
#include <stdio.h>

#include "frame/key_screen.h"
#include "mcsprog/mcsprog.h"
#include "support/keys.h"

// The models and their flash ranges; they always change together.
struct model_entry {
  int model;
  uint16_t range;
};

static const struct model_entry models[] = {
    {1, 0x1000},  // AT89C51, 4096 bytes
    {2, 0x2000},  // AT89C52, 8192 bytes
    {5, 0x3000},  // AT89C55, 12288 bytes
};

static void select_model(int model) {
  for (unsigned i = 0; i < sizeof models / sizeof models[0]; i++) {
    if (models[i].model == model) {
      micro_controller_model = model;
      max_flash_addr = models[i].range;
    }
  }
}

void set_model_51(void) { select_model(1); }
void set_model_52(void) { select_model(2); }
void set_model_55(void) { select_model(5); }
void set_vpp_5v(void) { programming_voltage = 5; }
void set_vpp_12v(void) { programming_voltage = 12; }
void set_pulse_100us(void) { long_delay = 0; }
void set_pulse_10ms(void) { long_delay = 1; }

float pulse_ms(void) { return long_delay ? 10.0f : 0.1f; }

void print_settings_line(void) {
  printf(
      "Model: 89C5%d  Programming voltage (Vpp): %dV  Programming pulse "
      "(Tp): %s\n",
      micro_controller_model, programming_voltage,
      long_delay ? "10ms" : "100us");
}

static const struct screen_key settings_keys[] = {
    {'A', set_model_51, 0, 0},   {'B', set_model_52, 0, 0},
    {'C', set_model_55, 0, 0},   {'D', set_vpp_5v, 0, 0},
    {'E', set_vpp_12v, 0, 0},    {'F', set_pulse_100us, 0, 0},
    {'G', set_pulse_10ms, 0, 0}, {0, 0, 0, 0},
};

static const char settings_heading[] = "*** EDIT MODEL -  Vpp - Tp ***\n\n";

static const char settings_lines[] =
    "\n"
    "A) 89C51     B) 89C52    C) 89C55\n"
    "D) Vpp=5V    E) Vpp=12V\n"
    "F) Tp=100us  G) Tp=10ms\n"
    "\n"
    "Q) QUIT\n"
    "\n"
    "Enter command: ";

// A change of model leaves the flash image alone: bytes outside a smaller
// range keep their values for a larger one.
void edit_model_and_voltage(void) {
  static const struct key_screen settings = {
      settings_heading,   print_settings_line, settings_lines,
      is_letter_or_digit, settings_keys,       0};
  run_key_screen(&settings);
}
