/* The greeting and the routine that sends it, in a file of their own so
   that the AT89C55's build can put both above 0x2000. */
void send_greeting(void);
