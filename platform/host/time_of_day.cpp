#include "platform/host/time_of_day.h"

#include <time.h>

#include "sim/virtual_clock.h"

int32_t system_bios_ticks(void) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local;
  localtime_r(&ts.tv_sec, &local);
  uint64_t s =
      (uint64_t)(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  return sim::bios_ticks_at(s * 1000000000ull + (uint64_t)ts.tv_nsec);
}
