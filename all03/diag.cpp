// The base-address editor, the register dump and the small conversions
// that go with them.
#include <stdio.h>

#include "all03/all03.h"
#include "platform/platform.h"
#include "support/keys.h"

char dec_to_hex(int n) { return "0123456789ABCDEF"[n & 0x0F]; }

int hex_to_dec(int c) {
  if (c >= 'a' && c <= 'f')
    c -= 'a' - 'A';
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

uint8_t reverse_bits(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; i++)
    if (b & (1 << i))
      r = (uint8_t)(r | (0x80 >> i));
  return r;
}

// Three "!" in both programs: the editor's line, not the start-up's.
static void report_not_found(void) {
  printf("\n\b* ALL03 Error - Programmer not found at base address=%04x!!!\n",
         get_base_address());
}

void edit_base(void) {
  for (;;) {
    int key, r, c;
    clear_screen();
    printf("**** EDIT BASE ADDRESS ****\n\n");
    printf("BASE ADDRESS: %04x\n\n", get_base_address());
    for (r = 0; r < 4; r++) {
      printf("\n");
      for (c = 0; c < 4; c++) {
        int n = 4 * r + c;
        printf("%c) %04x   ", dec_to_hex(n), get_tab_base(n));
      }
    }
    printf("\n");
    printf("\n");
    printf("Q) Quit\n");
    printf("\n");
    printf("Enter command: ");
    key = get_command_key(is_printable_key);
    if (key < KEY_EXT && hex_to_dec(key) >= 0) {
      set_base_address(get_tab_base(hex_to_dec(key)));
      if (test_base_address()) {
        report_not_found();
        printf("Press <ENTER>\n");
        wait_enter();
      }
    }
    if (key == 'Q')
      break;
  }
  if (test_base_address()) {
    report_not_found();
    wait_enter();
  }
}

// Drives the ports itself, not through wr_id and rd_data: an id out and a
// byte in for each register, never a write of the data port.
void dump(void) {
  clear_screen();
  printf("Dump ALL03 registers...\n");
  for (int i = 0; i < 16; i++) {
    port_out(get_id_port(), (uint8_t)(0xE0 + i));
    int a = port_in(get_data_port());
    port_out(get_id_port(), (uint8_t)(0xF0 + i));
    int b = port_in(get_data_port());
    printf("id=%02x  data=%02x  --  id=%02x  data=%02x\n", 0xE0 + i, a,
           0xF0 + i, b);
  }
}
