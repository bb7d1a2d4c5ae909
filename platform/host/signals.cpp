// Break keys and the ways out of the host build. While the program runs,
// Ctrl-C and Ctrl-\ do not end it; SIGTERM and SIGHUP end it cleanly, with
// the socket idle. Every way out puts the terminal modes and the signal
// dispositions back as they were found.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "all03/all03.h"
#include "platform/host/host.h"
#include "platform/platform.h"
#include "sim/machine.h"

static const int kQuitSignals[] = {SIGTERM, SIGHUP};
static const int kBreakSignals[] = {SIGINT, SIGQUIT};

static struct sigaction g_found_quit[2], g_found_break[2];
static bool g_quit_saved, g_break_off;
static volatile sig_atomic_t g_signal;
static bool g_leaving;

static void on_quit_signal(int sig) { g_signal = sig; }

static void restore_all(void) {
  console_close();
  signals_restore();
}

static void at_exit(void) {
  if (!g_leaving)
    sim::machine_close();
  restore_all();
}

void signals_setup(void) {
  struct sigaction sa = {};
  sa.sa_handler = on_quit_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked key read returns at once
  for (int i = 0; i < 2; i++) {
    sigaction(kQuitSignals[i], nullptr, &g_found_quit[i]);
    if (g_found_quit[i].sa_handler != SIG_IGN)  // nohup keeps SIGHUP away
      sigaction(kQuitSignals[i], &sa, nullptr);
  }
  g_quit_saved = true;
  atexit(at_exit);
}

void signals_restore(void) {
  if (g_break_off)
    break_restore();
  if (g_quit_saved) {
    for (int i = 0; i < 2; i++)
      sigaction(kQuitSignals[i], &g_found_quit[i], nullptr);
    g_quit_saved = false;
  }
}

void break_disable(void) {
  if (g_break_off)
    return;
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int i = 0; i < 2; i++)
    sigaction(kBreakSignals[i], &ignore, &g_found_break[i]);
  g_break_off = true;
}

void break_restore(void) {
  if (!g_break_off)
    return;
  for (int i = 0; i < 2; i++)
    sigaction(kBreakSignals[i], &g_found_break[i], nullptr);
  g_break_off = false;
}

void host_shutdown(int status, const char *why) {
  if (!g_leaving) {
    g_leaving = true;
    init_h();
    sim::machine_close();
  }
  restore_all();
  if (why)
    fprintf(stderr, "%s: %s\n", host_program_name, why);
  fflush(stdout);
  _exit(status);
}

void host_check_signals(void) {
  if (!g_signal || g_leaving)
    return;
  int sig = g_signal;
  g_leaving = true;
  init_h();
  sim::machine_close();
  restore_all();
  fflush(stdout);
  // Die of the signal, as the sender expects, with its default action.
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

void plat_exit(int status) { exit(status); }
