// The card's ports, reached with the OUT and IN byte instructions.
#include "platform/platform.h"

void port_out(uint16_t port, uint8_t value) {
  __asm__ volatile("outb %b0, %w1" : : "a"(value), "d"(port));
}

uint8_t port_in(uint16_t port) {
  uint8_t value;
  __asm__ volatile("inb %w1, %b0" : "=a"(value) : "d"(port));
  return value;
}
