// The one-line editor of the file-name prompt: a window of a fixed number
// of cells on one screen row that scrolls over a longer text. Insertion is
// the only mode. The caller's text is replaced only when Enter accepts the
// edit; the editing happens in a working copy of at most 79 characters.
#include "support/line_editor.h"

#include <stdio.h>
#include <string.h>

#include "support/console_switches.h"
#include "support/keys.h"

struct in_key_action {
  int key;
  int action;
};

static const struct in_key_action in_actions[] = {
    {KEY_LEFT, IN_LEFT},   {KEY_RIGHT, IN_RIGHT}, {KEY_HOME, IN_HOME},
    {KEY_END, IN_END},     {KEY_DEL, IN_DEL},     {KEY_BS, IN_BS},
    {KEY_ENTER, IN_ENTER}, {KEY_ESC, IN_ESC},
};

// The handlers of actions 1 to 6, by action code.
static void (*const in_steps[])(struct in_state *) = {
    0, in_la, in_ra, in_home, in_end, in_del, in_bs,
};

void in_disp(struct in_state *st) {
  char line[IN_LINE];
  int i;
  for (i = 0; i < st->width && i < IN_MAX_TEXT; i++)
    line[i] = st->ofs + i < st->len ? st->buf[st->ofs + i] : ' ';
  line[i] = 0;
  set_xy_pos(st->x, st->y);
  printf("%s", line);
  set_xy_pos(st->x + st->cur, st->y);
  flush_out();
}

// A byte key that is neither a character nor an action is dropped, and
// noted; Ctrl-C, a break key where it arrives as a key, is no byte of a
// text.
int in_gac(struct in_state *st) {
  in_disp(st);
  st->key = key_get();
  if (is_printable_key(st->key))
    return st->key;
  for (unsigned i = 0; i < sizeof in_actions / sizeof in_actions[0]; i++)
    if (in_actions[i].key == st->key)
      return in_actions[i].action;
  if (st->key < KEY_EXT && st->key != KEY_CTRL_C &&
      !(st->dropped & IN_DROPPED_CHAR)) {
    st->dropped |= IN_DROPPED_CHAR;
    st->dropped_key = st->key;
  }
  return IN_NONE;
}

void in_la(struct in_state *st) {
  if (st->cur > 0)
    st->cur--;
  else if (st->ofs > 0)
    st->ofs--;
}

void in_ra(struct in_state *st) {
  if (st->ofs + st->cur >= st->len)
    return;
  if (st->cur < st->width - 1)
    st->cur++;
  else
    st->ofs++;
}

void in_home(struct in_state *st) {
  st->cur = 0;
  st->ofs = 0;
}

// The window shows the text's last page, which starts at a multiple of the
// width; a text that fills whole pages leaves the cursor just right of the
// window.
void in_end(struct in_state *st) {
  st->ofs = st->len > 0 ? (st->len - 1) / st->width * st->width : 0;
  st->cur = st->len - st->ofs;
}

void in_del(struct in_state *st) {
  int i = st->ofs + st->cur;
  if (i >= st->len)
    return;
  memmove(st->buf + i, st->buf + i + 1, (size_t)(st->len - i));
  st->len--;
}

// Backspace never scrolls: it acts only right of the window's first cell.
void in_bs(struct in_state *st) {
  int i = st->ofs + st->cur;
  if (st->cur == 0)
    return;
  memmove(st->buf + i - 1, st->buf + i, (size_t)(st->len - i + 1));
  st->len--;
  st->cur--;
}

void in_char(struct in_state *st) {
  int i = st->ofs + st->cur;
  if (st->len >= st->max - 1 || st->len >= IN_MAX_TEXT) {
    st->dropped |= IN_DROPPED_FULL;
    return;
  }
  memmove(st->buf + i + 1, st->buf + i, (size_t)(st->len - i + 1));
  st->buf[i] = (char)(st->key & 0xFF);
  if (st->cur + 1 < st->width)
    st->cur++;
  else
    st->ofs++;
  st->len++;
  st->buf[st->len] = 0;
}

// A longer offered text is edited from its first 79 characters; the
// caller's buffer keeps all of it unless Enter replaces it.
int inputstr_whole(int x, int y, const char *prompt, char *buf, int max,
                   int width, struct in_refusal *refused) {
  char work[IN_LINE];
  struct in_state st;
  int a;
  strncpy(work, buf, IN_MAX_TEXT);
  work[IN_MAX_TEXT] = 0;
  set_xy_pos(x, y);
  printf("%s", prompt);
  st.x = x + (int)strlen(prompt);
  st.y = y;
  st.max = max;
  // The redraw line holds at most 79 cells.
  st.width = width < 1 ? 1 : width > IN_MAX_TEXT ? IN_MAX_TEXT : width;
  st.cur = 0;
  st.ofs = 0;
  st.len = (int)strlen(work);
  st.key = 0;
  st.buf = work;
  st.dropped = 0;
  st.dropped_key = 0;
  in_end(&st);
  do {
    a = in_gac(&st);
    if (a >= 32)
      in_char(&st);
    else if (a >= IN_LEFT && a <= IN_BS)
      in_steps[a](&st);
  } while (a != IN_ENTER && a != IN_ESC);
  if (a == IN_ESC)
    return KEY_ESC;
  work[st.len] = 0;
  if (refused && st.dropped) {
    strcpy(refused->shown, work);
    refused->dropped = st.dropped;
    refused->key = st.dropped_key;
    return IN_REFUSED;
  }
  strcpy(buf, work);
  return KEY_ENTER;
}

int inputstr(int x, int y, const char *prompt, char *buf, int max, int width) {
  return inputstr_whole(x, y, prompt, buf, max, width, 0);
}
