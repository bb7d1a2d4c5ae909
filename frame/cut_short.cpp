// The messages of a chip command that a stop cut short.
#include "frame/cut_short.h"

#include <stdio.h>

#include "platform/platform.h"

int socket_taken(void) { return plat_socket_taken() ? 1 : 0; }

int command_cut_short(void) {
  if (!socket_taken())
    return 0;
  printf(
      "\n\b* ALL03 Error - Interrupted: the program was stopped and the "
      "socket\nswitched off; the command did not complete!\n");
  return 1;
}

void print_ok_unless_cut_short(void) {
  if (!command_cut_short())
    printf("OK\n");
}

void keep_signature(uint8_t *signature, const uint8_t *read) {
  if (command_cut_short())
    return;
  for (int i = 0; i < 3; i++) {
    signature[i] = read[i];
    printf("Signature[%d]=%02x\n", i, signature[i]);
  }
  printf("OK\n");
}

void print_pass_cut_short(unsigned address, const char *not_done) {
  printf(
      "\n\b* ALL03 Error - Interrupted at address %04x: the program was "
      "stopped\nand the socket switched off; from there on nothing was %s!\n",
      address, not_done);
}
