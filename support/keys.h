// Console primitives: the screen, keys and the command key of a screen.
#ifndef SUPPORT_KEYS_H
#define SUPPORT_KEYS_H

enum {
  KEY_CTRL_C = 3,
  KEY_BS = 8,
  KEY_ENTER = 13,
  KEY_ESC = 27,
  KEY_EXT = 256,  // 256 + scan code: an extended key
  KEY_F1 = 315,
  KEY_HOME = 327,
  KEY_UP = 328,
  KEY_LEFT = 331,
  KEY_RIGHT = 333,
  KEY_END = 335,
  KEY_DEL = 339
};

void clear_screen(void);
int key_get(void);
int wait_enter(void);
int wait_esc(void);
void set_xy_pos(int x, int y);

// Which keys a screen echoes when it reads its command key.
int is_printable_key(int key);    // codes 32 to 126
int is_letter_or_digit(int key);  // 0-9, A-Z, a-z
// The command key of a menu or editing screen: the screen made visible,
// one key read and echoed with "%c\n" when echoed(key) says so, then a
// lower-case letter changed to its capital.
int get_command_key(int (*echoed)(int key));

#endif
