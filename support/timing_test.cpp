// The interactive 30-second timing test (to be built).
#include "support/all03ft.h"

void test(void) {}
