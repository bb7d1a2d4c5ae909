// The name avrprog gives its messages and the virtual machine.
#include "platform/host/host.h"

const char host_program_name[] = "avrprog";
