/* Starts one measured run from a process small enough not to count: a
 * child's peak resident memory includes what it was forked from.
 *
 *   quillfader-launch [--terminal] SECONDS FOLDER PROGRAM [ARGUMENTS...]
 *
 * The program runs in FOLDER, in a session of its own, with this process's
 * standard streams; with --terminal, standard input is its controlling
 * terminal. It is killed after SECONDS. One line goes to descriptor 3:
 * seconds from start to exit, exit status (128 + the signal that ended it),
 * peak resident KiB, then read calls, write calls and bytes read as
 * /proc/PID/io counts them, then the seconds of processor time (user and
 * system) that the program took.
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static pid_t child = -1;

static void killChild(int signal) {
    (void)signal;
    if (child > 0) kill(child, SIGKILL);
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* syscr, syscw and rchar of the ended, not yet reaped child. */
static void kernelCounts(long long counts[3]) {
    char path[64], key[32];
    long long value;
    snprintf(path, sizeof path, "/proc/%d/io", (int)child);
    FILE* io = fopen(path, "r");
    counts[0] = counts[1] = counts[2] = -1;
    while (io && fscanf(io, "%31s %lld", key, &value) == 2) {
        if (strcmp(key, "syscr:") == 0) counts[0] = value;
        if (strcmp(key, "syscw:") == 0) counts[1] = value;
        if (strcmp(key, "rchar:") == 0) counts[2] = value;
    }
    if (io) fclose(io);
}

int main(int argc, char** argv) {
    int terminal = argc > 1 && strcmp(argv[1], "--terminal") == 0;
    if (argc < 4 + terminal) {
        fprintf(stderr,
                "usage: quillfader-launch [--terminal] SECONDS FOLDER PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    unsigned limit = (unsigned)atoi(argv[1 + terminal]);
    const char* folder = argv[2 + terminal];
    char** command = argv + 3 + terminal;
    FILE* report = fdopen(3, "w");
    if (!report) return 2;
    fcntl(3, F_SETFD, FD_CLOEXEC);

    double start = now();
    child = fork();
    if (child == 0) {
        setsid();
        if (terminal && ioctl(0, TIOCSCTTY, 0) != 0) _exit(126);
        if (chdir(folder) != 0) _exit(126);
        execv(command[0], command);
        _exit(127);
    }
    if (child < 0) return 1;
    /* The program's ends of the terminal must be the last ones open. */
    for (int fd = 0; fd <= 2; ++fd) close(fd);
    signal(SIGALRM, killChild);
    alarm(limit);

    siginfo_t info;
    while (waitid(P_PID, (id_t)child, &info, WEXITED | WNOWAIT) != 0)
        if (errno != EINTR) return 1;
    double seconds = now() - start;
    long long counts[3];
    kernelCounts(counts);
    int status;
    struct rusage usage;
    while (wait4(child, &status, 0, &usage) < 0)
        if (errno != EINTR) return 1;
    double processor = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    fprintf(report, "%.9f %d %ld %lld %lld %lld %.6f\n", seconds,
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss,
            counts[0], counts[1], counts[2], processor);
    return fclose(report) == 0 ? 0 : 1;
}
