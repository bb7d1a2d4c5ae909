// AT90S8515 parallel programming signals on the socket (to be built).
#include "avrprog/avrprog.h"
