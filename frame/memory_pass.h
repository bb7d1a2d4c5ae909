// A pass over a chip memory, address by address, with its progress line,
// and the count that a blank check or a verify makes on the way.
#ifndef FRAME_MEMORY_PASS_H
#define FRAME_MEMORY_PASS_H

// Bytes found not blank, or differing from the image, by the running
// blank check or verify; 0 at the start of every pass.
extern int bytes_counted;

// For addresses 0 to size - 1 in rising order: load(a) where the pass has
// one (null where each step sets its own address), the progress line
// "Address: %04x\r", then step(a). A step's result other than 0 ends the
// pass, and so does the loss of the socket (frame/cut_short.h).
void run_memory_pass(unsigned size, void (*load)(unsigned a),
                     int (*step)(unsigned a));

// The end of a pass: "\n", bytes_counted printed with count_line, or
// zero_line when the count is 0 and there is one (either may be null),
// then "OK". A write that stopped at a timeout ends so too: its message
// says what failed, and "OK" only that the command is over. A pass that
// lost the socket says instead where, and that nothing from there on was
// not_done ("written", "read", "checked", "verified").
void print_pass_end(const char *count_line, const char *zero_line,
                    const char *not_done);

#endif
