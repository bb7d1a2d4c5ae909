// The virtual card at 0x2E0 driven as a program drives it, one register at
// a time: the register's id to the base port, then its value through base
// + 2.
#ifndef TESTS_SIM_CARD_REGISTERS_H
#define TESTS_SIM_CARD_REGISTERS_H

#include <stdint.h>

#include "sim/card.h"

struct card_registers {
  void wr(int id, int v) {
    card.out(0x2E0, (uint8_t)id);
    card.out(0x2E2, (uint8_t)v);
  }
  int rd(int id) {
    card.out(0x2E0, (uint8_t)id);
    return card.in(0x2E2);
  }
  sim::card card{0x2E0};
};

#endif
