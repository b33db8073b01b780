#pragma once

// Property checks of the fuzz targets. A failed check prints what broke and
// aborts, which libFuzzer reports as a crash and saves the input for.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (false)

// Marks the models and checks of a target: they are the yardstick, not the
// code under test, so they stay out of the coverage feedback (which then
// follows only the unit's own branches) and run at full speed.
#define FUZZ_MODEL __attribute__((no_sanitize("coverage")))
