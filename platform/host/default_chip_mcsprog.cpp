#include "platform/host/host.h"

const char host_default_chip[] = "at89c52";
const char host_program_name[] = "mcsprog";
