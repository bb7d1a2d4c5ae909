// Ctrl-C and Ctrl-Break: the real-mode INT 23h and INT 1Bh vectors point
// at the target's handler, which returns at once, while the program runs;
// INT 24h, DOS's critical-error handler, at one that answers Fail, so that
// a disk error (a write-protected or open drive) fails the DOS call and
// nothing asks the user to abort the program. DOS puts back INT 23h and
// INT 24h by itself when a program ends, but not INT 1Bh, which would keep
// pointing into the ended program: all are put back on every way out.
#include "platform/dos/dos.h"
#include "platform/platform.h"

static const uint8_t BREAK_VECTORS[] = {DOS_BREAK_INT, BIOS_BREAK_INT,
                                        DOS_CRITICAL_INT};
enum { KEPT = sizeof BREAK_VECTORS };
static far_ptr g_kept[KEPT];  // restored in the order above
static bool g_disabled;

void break_disable(void) {
  if (g_disabled)
    return;
  for (int i = 0; i < KEPT; i++) {
    g_kept[i] = get_vector(BREAK_VECTORS[i]);
    set_vector(BREAK_VECTORS[i], break_handler(BREAK_VECTORS[i]));
  }
  g_disabled = true;
}

// A vector that was 0000:0000 is left as it is.
void break_restore(void) {
  if (!g_disabled)
    return;
  for (int i = 0; i < KEPT; i++)
    if (g_kept[i].seg || g_kept[i].off)
      set_vector(BREAK_VECTORS[i], g_kept[i]);
  g_disabled = false;
}
