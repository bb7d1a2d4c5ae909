// Ctrl-C and Ctrl-Break: INT 23h and INT 1Bh point at a handler that
// returns at once while the program runs. DOS puts back INT 23h by itself
// when a program ends, but not INT 1Bh, which would keep pointing into the
// ended program: both are put back on every way out.
#include "platform/dos16/dos.h"
#include "platform/platform.h"

__asm__(
    ".text\n"
    ".globl dos_break_handler\n"
    "dos_break_handler:\n"
    "\tiretw\n");
extern "C" void dos_break_handler(void);

static const uint8_t BREAK_VECTORS[] = {0x23, 0x1B};  // restored in order
static far_ptr g_kept[2];
static bool g_disabled;

void break_disable(void) {
  if (g_disabled)
    return;
  far_ptr handler = {code_segment(), (uint16_t)(uintptr_t)&dos_break_handler};
  for (int i = 0; i < 2; i++) {
    g_kept[i] = get_vector(BREAK_VECTORS[i]);
    set_vector(BREAK_VECTORS[i], handler);
  }
  g_disabled = true;
}

// A vector that was 0000:0000 is left as it is.
void break_restore(void) {
  if (!g_disabled)
    return;
  for (int i = 0; i < 2; i++)
    if (g_kept[i].seg || g_kept[i].off)
      set_vector(BREAK_VECTORS[i], g_kept[i]);
  g_disabled = false;
}
