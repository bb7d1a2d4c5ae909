// A run of a program's menu loop on keys from the input: the fake
// platform's key script (a 0 byte and the next one make an extended key),
// a virtual card with a fresh chip in its socket, the delay loop
// calibrated on the virtual clock, the files in the sandbox. Whenever the
// program reads a key the socket must be dead and nothing must have been
// reported that would harm a chip or the card; the run ends when the
// program quits or the keys end. The files left must have the sizes of
// the images the program saves.
#ifndef TESTS_FUZZ_KEY_RUN_H
#define TESTS_FUZZ_KEY_RUN_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "sim/card.h"

namespace fuzz {

// Once, from LLVMFuzzerInitialize.
void key_run_setup();
// The card is fresh, chip plugged in, the hardware layer idle at the
// default base; then body runs on the keys.
void key_run(const uint8_t *data, size_t size, sim::socket_device *chip,
             void (*body)(void), const std::vector<long> &image_sizes);

}  // namespace fuzz

#endif
