// Where an ALL03 card can sit in the PC's 16-bit I/O space: the id port at
// its base address, the data port at base + 2, and nothing else decoded.
// Below 0100 lie the PC's own ports (interrupt and DMA controllers, timer,
// keyboard), and past ffff a port wraps round to 0000: a base address whose
// ports would fall there reaches no card, only the PC. The one rule for
// every base the programs or the virtual card take (the -b option, the
// base-address editor's list, ALL03_CARD_BASE); it needs nothing but the
// compiler, so that the Linux hosts' settings use it too.
#ifndef ALL03_CARD_BASE_H
#define ALL03_CARD_BASE_H

enum {
  DATA_PORT_OFFSET = 2,
  LOWEST_BASE = 0x100,
  // The last base whose data port is still below 10000h.
  HIGHEST_BASE = 0xFFFF - DATA_PORT_OFFSET
};

// Why no card can be put at base, in the words of the refusals; null when
// one can.
constexpr const char *base_refusal(unsigned long base) {
  return base < LOWEST_BASE    ? "ports below 0100 are the PC's own"
         : base > HIGHEST_BASE ? "its ports would pass ffff"
                               : 0;
}

#endif
