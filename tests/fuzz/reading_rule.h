// The fuzzers' one check: a reading rule that does not hold aborts, which the fuzzer reports with
// the input that broke it. Not assert(): the checks must hold in every build type the fuzzers are
// compiled in.
#pragma once

#include <cstdio>
#include <cstdlib>

#define CHECK(condition)                                                                        \
  do {                                                                                          \
    if (!(condition)) {                                                                         \
      std::fprintf(stderr, "%s:%d: reading rule broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                             \
    }                                                                                           \
  } while (false)
