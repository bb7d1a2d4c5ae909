// Fuse, lock-bit, signature and erase commands (to be built).
#include "avrprog/avrprog.h"

void read_lock_fuse(void) {}
void edit_lock_fuse(void) {}
void write_fuse(void) {}
void write_lock(void) {}
void erase(void) {}
void read_signature(void) {}
