// The one-line editor of the file-name prompt and its steps.
#ifndef SUPPORT_LINE_EDITOR_H
#define SUPPORT_LINE_EDITOR_H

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
};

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
