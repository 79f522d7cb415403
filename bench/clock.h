/* The benchmarks' clock: CLOCK_MONOTONIC, which the driver reads a run's
 * start on too (SELECTOR_BENCH_START_NS). */
#pragma once

#include <stdlib.h>
#include <time.h>

static inline long long NowNs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long) now.tv_sec * 1000000000 + now.tv_nsec;
}

/* When the driver started this process, or -1 in a run by hand. */
static inline long long ProcessStartNs(void)
{
    const char *start = getenv("SELECTOR_BENCH_START_NS");
    return start ? strtoll(start, NULL, 10) : -1;
}
