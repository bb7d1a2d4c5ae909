// The names a host program links into the platform, for the platform's own
// tests.
#include "platform/host/host.h"

const char host_default_chip[] = "none";
const char host_program_name[] = "host_tests";
