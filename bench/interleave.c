/*
 * Runs several commands round after round, each once per round in a fresh
 * random order, and prints each one's median and minimum wall time. Taking
 * the commands in turn spreads whatever else the machine does over all of
 * them alike, so their ratios hold even where the absolute times drift.
 *
 *   interleave <rounds> -- <name> <program> [args...] [-- <name> <program> ...]
 *
 * Standard output of every command goes to /dev/null, standard error is
 * kept. A command that fails stops the run. Output: one line per command,
 * "<name> <median µs> <minimum µs>".
 */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { kMaxCommands = 16 };

struct Command {
  const char* name;
  char** argv;
  double* times;
};

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static int ascending(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc < 5 || strcmp(argv[2], "--") != 0) {
    fputs("usage: interleave <rounds> -- <name> <program> [args...] [-- <name> ...]\n", stderr);
    return 2;
  }
  const int rounds = atoi(argv[1]);
  struct Command commands[kMaxCommands];
  int count = 0;
  for (int i = 2; i < argc && count < kMaxCommands;) {
    argv[i] = NULL; /* ends the previous command's arguments */
    commands[count].name = argv[i + 1];
    commands[count].argv = &argv[i + 2];
    commands[count].times = calloc((size_t)rounds, sizeof(double));
    ++count;
    for (i += 2; i < argc && strcmp(argv[i], "--") != 0; ++i) {
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

  int order[kMaxCommands];
  for (int i = 0; i < count; ++i) order[i] = i;
  srand(12345);
  for (int round = 0; round < rounds; ++round) {
    for (int i = count - 1; i > 0; --i) {
      const int j = rand() % (i + 1);
      const int held = order[i];
      order[i] = order[j];
      order[j] = held;
    }
    for (int k = 0; k < count; ++k) {
      struct Command* c = &commands[order[k]];
      pid_t pid;
      int status;
      const double start = now();
      if (posix_spawn(&pid, c->argv[0], &actions, NULL, c->argv, environ) != 0 ||
          waitpid(pid, &status, 0) != pid) {
        fprintf(stderr, "interleave: cannot run %s\n", c->argv[0]);
        return 1;
      }
      c->times[round] = now() - start;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "interleave: %s failed\n", c->name);
        return 1;
      }
    }
  }
  for (int i = 0; i < count; ++i) {
    qsort(commands[i].times, (size_t)rounds, sizeof(double), ascending);
    printf("%s %.1f %.1f\n", commands[i].name, commands[i].times[rounds / 2], commands[i].times[0]);
  }
  return 0;
}
