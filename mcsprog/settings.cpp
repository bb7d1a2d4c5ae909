// The model, programming voltage and pulse settings, their line on the
// screens and the settings screen (menu key T).
#include <stdio.h>

#include "mcsprog/mcsprog.h"
#include "support/all03ft.h"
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

void set_model(int model) {
  for (unsigned i = 0; i < sizeof models / sizeof models[0]; i++) {
    if (models[i].model == model) {
      micro_controller_model = model;
      max_flash_addr = models[i].range;
    }
  }
}

void print_settings_line(void) {
  printf(
      "Model: 89C5%d  Programming voltage (Vpp): %dV  Programming pulse "
      "(Tp): %s\n",
      micro_controller_model, programming_voltage,
      long_delay ? "10ms" : "100us");
}

static void model_51(void) { set_model(1); }
static void model_52(void) { set_model(2); }
static void model_55(void) { set_model(5); }
static void vpp_5v(void) { programming_voltage = 5; }
static void vpp_12v(void) { programming_voltage = 12; }
static void pulse_100us(void) { long_delay = 0; }
static void pulse_10ms(void) { long_delay = 1; }

struct settings_key {
  int key;
  void (*apply)(void);
};

static const struct settings_key settings_keys[] = {
    {'A', model_51}, {'B', model_52},    {'C', model_55},   {'D', vpp_5v},
    {'E', vpp_12v},  {'F', pulse_100us}, {'G', pulse_10ms},
};

static const char *const settings_lines[] = {
    "\n",
    "A) 89C51     B) 89C52    C) 89C55\n",
    "D) Vpp=5V    E) Vpp=12V\n",
    "F) Tp=100us  G) Tp=10ms\n",
    "\n",
    "Q) QUIT\n",
    "\n",
    "Enter command: ",
};

// A change of model leaves the flash image alone: bytes outside a smaller
// range keep their values for a larger one.
void edit_model_and_voltage(void) {
  for (;;) {
    clear_screen();
    printf("*** EDIT MODEL -  Vpp - Tp ***\n\n");
    print_settings_line();
    print_lines(settings_lines,
                sizeof settings_lines / sizeof settings_lines[0]);
    int key = get_command_key(is_letter_or_digit);
    if (key == 'Q')
      return;
    for (unsigned i = 0; i < sizeof settings_keys / sizeof settings_keys[0];
         i++)
      if (settings_keys[i].key == key)
        settings_keys[i].apply();
  }
}
