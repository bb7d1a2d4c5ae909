// A chip command cut short. On Linux a stop (Ctrl-Z, job control) in the
// middle of a command makes the platform leave the socket idle before the
// process stops (plat_socket_taken): the chip has lost its supplies, and
// nothing more of the command reaches it until the next key. The command
// then stops and says so in place of its results.
#ifndef FRAME_CUT_SHORT_H
#define FRAME_CUT_SHORT_H

#include <stdint.h>

// True while the command under way has lost the socket.
int socket_taken(void);
// When the command lost the socket: says that it did not complete, and
// returns 1; else 0.
int command_cut_short(void);
// The end of a command with no results of its own: "OK", or that it was
// cut short.
void print_ok_unless_cut_short(void);
// The end of a signature read: unless it was cut short, the three bytes
// read kept in signature and shown, then "OK".
void keep_signature(uint8_t *signature, const uint8_t *read);
// The same for a pass over a chip memory that lost the socket at an
// address: nothing from there on was not_done ("written", "read", ...).
void print_pass_cut_short(unsigned address, const char *not_done);

#endif
