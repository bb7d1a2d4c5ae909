#include "platform/host/host.h"

const char host_program_name[] = "avrprog";
