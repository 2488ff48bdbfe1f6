/* timed_run [-i IN] [-o OUT] [-d DIR] [-t SECONDS] -- PROGRAM ARGS...
 * Runs PROGRAM (searched in PATH) with its standard input from IN and its
 * standard output to OUT (both /dev/null unless given), in DIR, and prints
 * one line: the wall time in seconds, the child's peak resident memory in
 * KiB (wait4's ru_maxrss) and how it ended ("exit N", "signal N", or
 * "timeout" when it ran longer than SECONDS and was killed). The exit code
 * is 0 unless the run could not be made. */
#define _POSIX_C_SOURCE 200809L
#define _DEFAULT_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t timedOut = 0;
static pid_t child = 0;

static void OnAlarm(int signal) {
  (void)signal;
  timedOut = 1;
  kill(child, SIGKILL);
}

static void Redirect(const char* path, int flags, int target) {
  const int fd = open(path, flags, 0644);
  if (fd < 0 || dup2(fd, target) < 0) {
    perror(path);
    _exit(127);
  }
  close(fd);
}

int main(int argc, char** argv) {
  const char* in = "/dev/null";
  const char* out = "/dev/null";
  const char* dir = NULL;
  unsigned timeout = 0;
  int opt;
  while ((opt = getopt(argc, argv, "+i:o:d:t:")) != -1) {
    switch (opt) {
      case 'i': in = optarg; break;
      case 'o': out = optarg; break;
      case 'd': dir = optarg; break;
      case 't': timeout = (unsigned)strtoul(optarg, NULL, 10); break;
      default:
        fprintf(stderr, "usage: timed_run [-i IN] [-o OUT] [-d DIR] [-t SECONDS] -- PROGRAM ARGS...\n");
        return 2;
    }
  }
  if (optind >= argc) {
    fprintf(stderr, "timed_run: no program\n");
    return 2;
  }

  struct timespec start;
  struct timespec end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  child = fork();
  if (child < 0) {
    perror("fork");
    return 1;
  }
  if (child == 0) {
    Redirect(in, O_RDONLY, STDIN_FILENO);
    Redirect(out, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
    if (dir != NULL && chdir(dir) != 0) {
      perror(dir);
      _exit(127);
    }
    execvp(argv[optind], argv + optind);
    perror(argv[optind]);
    _exit(127);
  }

  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = OnAlarm;
  sigaction(SIGALRM, &action, NULL);
  if (timeout > 0) alarm(timeout);

  int status = 0;
  struct rusage usage;
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      perror("wait4");
      return 1;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  alarm(0);

  const double wall = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  if (timedOut) {
    printf("%.6f %ld timeout\n", wall, usage.ru_maxrss);
  } else if (WIFSIGNALED(status)) {
    printf("%.6f %ld signal %d\n", wall, usage.ru_maxrss, WTERMSIG(status));
  } else {
    printf("%.6f %ld exit %d\n", wall, usage.ru_maxrss, WEXITSTATUS(status));
  }
  return 0;
}
