// The delay loop's own cost besides dummy: an empty call, alone in its file
// so that the compiler cannot remove it. The emulated DOS machine of the
// tests watches this address to run its virtual clock.
#include "platform/platform.h"

void loop_unit(void) {}
