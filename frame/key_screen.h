// The one loop of the programs' key screens (both menus and the editors):
// the screen drawn, one command key read, its action done, until Q.
#ifndef FRAME_KEY_SCREEN_H
#define FRAME_KEY_SCREEN_H

// One key of a screen: a command to run, or a value to store. A key of 0
// ends a screen's table.
struct screen_key {
  int key;            // the capital letter or digit
  void (*run)(void);  // the command; null to store value in *flag
  int *flag;
  int value;
};

// A screen, drawn on a cleared screen from the top: its heading, the
// values it shows (null where it shows none), its fixed lines down to the
// prompt.
struct key_screen {
  const char *heading;
  void (*show)(void);
  const char *lines;
  int (*echoed)(int key);  // the keys echoed with "%c\n"
  const struct screen_key *keys;
  // The menus ask for Enter after every key but Q ("Press <ENTER>").
  int ask_enter;
};

// Runs the screen until Q (or q).
void run_key_screen(const struct key_screen *s);

#endif
