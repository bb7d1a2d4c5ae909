// The one-line editor of the file-name prompt (to be built).
#include "support/keys.h"

int inputstr(int x, int y, const char *prompt, char *buf, int max, int width) {
  (void)x, (void)y, (void)prompt, (void)buf, (void)max, (void)width;
  return KEY_ESC;
}
