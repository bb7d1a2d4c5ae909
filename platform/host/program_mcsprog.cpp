// The name mcsprog gives its messages and the virtual machine.
#include "platform/host/host.h"

const char host_program_name[] = "mcsprog";
