#include "platform/host/host.h"

const char host_default_chip[] = "at90s8515";
const char host_program_name[] = "avrprog";
