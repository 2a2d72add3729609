// Runs a command and prints its peak resident set size in KiB on standard
// error, for machines without GNU time. Run: peak_rss COMMAND [ARGUMENTS...]
// The figure is the child's own: this wrapper is small, so what the child
// inherits before it starts the command stays below what the command uses.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: peak_rss COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("peak_rss: fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror("peak_rss: exec");
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        std::perror("peak_rss: wait");
        return 2;
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::fprintf(stderr, "%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
