// The one-line editor of the file-name prompt and its steps.
#ifndef SUPPORT_LINE_EDITOR_H
#define SUPPORT_LINE_EDITOR_H

// The working copy and the redraw line: 79 characters and the
// terminator. The editor takes the characters 32 to 126 into a text.
enum { IN_LINE = 80, IN_MAX_TEXT = IN_LINE - 1 };

// Editor state of one inputstr call.
struct in_state {
  int x;
  int y;
  int max;
  int width;
  int cur;
  int len;
  int ofs;
  int key;
  char *buf;
  // The keys of bytes the editor did not take (IN_DROPPED_CHAR), and
  // characters it had no room for (IN_DROPPED_FULL).
  int dropped;
  int dropped_key;  // the first key of IN_DROPPED_CHAR
};

enum { IN_DROPPED_CHAR = 1, IN_DROPPED_FULL = 2 };

enum {
  IN_NONE = -1,
  IN_LEFT = 1,
  IN_RIGHT = 2,
  IN_HOME = 3,
  IN_END = 4,
  IN_DEL = 5,
  IN_BS = 6,
  IN_ENTER = 7,
  IN_ESC = 8
};

int inputstr(int x, int y, const char *prompt, char *buf, int max, int width);
// What a text refused at Enter lacked.
struct in_refusal {
  char shown[IN_LINE];  // the text as the window showed it
  int dropped;          // IN_DROPPED_CHAR, IN_DROPPED_FULL, or both
  int key;              // with IN_DROPPED_CHAR: the first key not taken
};
// inputstr for a text that must be taken whole: where a key typed was a
// byte the editor does not take, or a character it had no room for, Enter
// leaves buf as it was and returns IN_REFUSED, with *refused saying what
// was lacking. Null refused takes every text, as inputstr.
enum { IN_REFUSED = -2 };
int inputstr_whole(int x, int y, const char *prompt, char *buf, int max,
                   int width, struct in_refusal *refused);
void in_disp(struct in_state *st);
int in_gac(struct in_state *st);
void in_la(struct in_state *st);
void in_ra(struct in_state *st);
void in_home(struct in_state *st);
void in_end(struct in_state *st);
void in_del(struct in_state *st);
void in_bs(struct in_state *st);
void in_char(struct in_state *st);

#endif
