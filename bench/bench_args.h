// The few options of the benchmark programs: "--name value" pairs.
#ifndef BENCH_BENCH_ARGS_H
#define BENCH_BENCH_ARGS_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

class bench_args {
 public:
  bench_args(int argc, char **argv) : argc_(argc), argv_(argv), ok_(true) {
    if (argc % 2 == 0) {
      fprintf(stderr, "%s: options come in pairs: --name value\n", argv[0]);
      ok_ = false;
    }
  }

  // The value of --name, or fallback when it is not given.
  const char *text(const char *name, const char *fallback) const {
    for (int i = 1; i + 1 < argc_; i += 2)
      if (strcmp(argv_[i], name) == 0)
        return argv_[i + 1];
    return fallback;
  }

  int number(const char *name, int fallback) {
    const char *t = text(name, nullptr);
    if (!t)
      return fallback;
    char *end;
    long v = strtol(t, &end, 10);
    if (*end || v < 1) {
      fprintf(stderr, "%s: %s takes a count, not %s\n", argv_[0], name, t);
      ok_ = false;
    }
    return (int)v;
  }

  // The file that --name names, opened for writing; null when it is not
  // given (required: the message too) or cannot be made.
  FILE *output(const char *name, bool required = true) {
    const char *path = text(name, nullptr);
    if (!path) {
      if (required) {
        fprintf(stderr, "%s: %s FILE is needed\n", argv_[0], name);
        ok_ = false;
      }
      return nullptr;
    }
    FILE *f = fopen(path, "w");
    if (!f) {
      fprintf(stderr, "%s: %s: cannot create the file\n", argv_[0], path);
      ok_ = false;
    }
    return f;
  }

  bool ok() const { return ok_; }

 private:
  int argc_;
  char **argv_;
  bool ok_;
};

#endif
