/* The greeting, CHIP naming the chip, sent byte by byte as the UART takes
   each one. */
#include <8052.h>

#include "greeting.h"

static const char greeting[] = "Hello from the " CHIP "\r\n";

void send_greeting(void)
{
    const char *p;
    for (p = greeting; *p; p++) {
        SBUF = *p;
        while (!TI)
            ;
        TI = 0;
    }
}
