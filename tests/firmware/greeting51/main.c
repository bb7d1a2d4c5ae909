/* An AT89C52 or AT89C55 program that greets on its serial port, for the
   tests: 9600 baud from an 11.0592 MHz crystal (timer 1, mode 2), the
   greeting sent once, then the simulator told to stop, which a real chip
   does not notice (a write to external data memory that it does not
   have), and the chip waits for ever. */
#include <8052.h>

#include "greeting.h"

/* uCsim's simulator interface, at the top of external data memory: the
   command "s" stops the simulation. */
static __xdata __at(0xffff) volatile unsigned char simulator;

void main(void)
{
    SCON = 0x50; /* mode 1, 8 data bits, receiver on */
    TMOD = 0x20; /* timer 1 reloads itself */
    TH1 = 0xFD;  /* 9600 baud at 11.0592 MHz */
    TR1 = 1;
    send_greeting();
    simulator = 's';
    for (;;)
        ;
}
