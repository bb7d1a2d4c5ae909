// The command line of a DOS program, from its PSP: the path of the program
// after the environment strings (DOS 3 and later) and the words of the
// command tail.
#include <stddef.h>

#include "platform/dos/dos.h"
#include "platform/platform.h"

enum { MAX_ARGS = 40 };

extern "C" {
int dos_argc;
char **dos_argv;
}

static char g_path[80];
static char g_tail[128];
static char *g_argv[MAX_ARGS + 1];

static uint16_t far_peek16(uint16_t seg, uint16_t off) {
  return (uint16_t)(far_peek(seg, off) | far_peek(seg, (uint16_t)(off + 1))
                                             << 8);
}

static void read_program_path(uint16_t psp) {
  uint16_t env = far_peek16(psp, PSP_ENVIRONMENT);
  if (!env)
    return;
  uint16_t off = 0;
  while (off < 0x7FF0 &&
         (far_peek(env, off) || far_peek(env, (uint16_t)(off + 1))))
    off++;
  off = (uint16_t)(off + 2);
  if (far_peek16(env, off) != 1)
    return;
  off = (uint16_t)(off + 2);
  for (unsigned i = 0; i + 1 < sizeof g_path; i++) {
    g_path[i] = (char)far_peek(env, (uint16_t)(off + i));
    if (!g_path[i])
      break;
  }
}

// The command tail: a length byte, then the text up to a CR.
static void split_tail(uint16_t psp) {
  unsigned n = far_peek(psp, PSP_TAIL);
  if (n > sizeof g_tail - 1)
    n = sizeof g_tail - 1;
  for (unsigned i = 0; i < n; i++) {
    g_tail[i] = (char)far_peek(psp, (uint16_t)(PSP_TAIL + 1 + i));
    if (g_tail[i] == '\r') {
      n = i;
      break;
    }
  }
  g_tail[n] = 0;
  int argc = 1;
  char *p = g_tail;
  while (argc < MAX_ARGS) {
    while (*p == ' ' || *p == '\t')
      *p++ = 0;
    if (!*p)
      break;
    g_argv[argc++] = p;
    while (*p && *p != ' ' && *p != '\t')
      p++;
  }
  g_argv[0] = g_path;
  g_argv[argc] = NULL;
  dos_argc = argc;
  dos_argv = g_argv;
}

void dos_read_args(uint16_t psp) {
  read_program_path(psp);
  split_tail(psp);
}

// DOS takes the letters of the code page in names, and the console shows
// each such byte as one of them.
bool plat_code_page_names(void) { return true; }
