#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace keldrave::test {

namespace {

// Moves what is readable from fd into text; false once it has ended.
bool drain_some(int fd, std::string& text) {
    std::array<char, 4096> chunk;
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n > 0) {
        text.append(chunk.data(), static_cast<std::size_t>(n));
        return true;
    }
    return n < 0 && errno == EINTR;
}

}  // namespace

std::string keldrave_binary() { return KELDRAVE_BINARY; }

process_result run_process(const std::vector<std::string>& argv, const process_options& how) {
    process_result result;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return result;
    int terminal = -1, terminal_child = -1;
    if (how.pseudo_terminal && ::openpty(&terminal, &terminal_child, nullptr, nullptr, nullptr) != 0) return result;

    if (how.closed_output) ::close(out_pipe[0]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in_pipe[0], STDIN_FILENO);
        ::dup2(how.pseudo_terminal ? terminal_child : out_pipe[1], STDOUT_FILENO);
        ::dup2(err_pipe[1], STDERR_FILENO);
        for (const int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
        if (how.pseudo_terminal) {
            ::close(terminal);
            ::close(terminal_child);
        }
        if (how.no_threads) {
            // The limit counts the processes of the user, and binds any user
            // but root: a child of root's runs as nobody. It is set after the
            // change of user, which would otherwise mark the child as over
            // the limit when nobody runs other processes, and fail its exec.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
            const rlimit one{1, 1};
            if (::setrlimit(RLIMIT_NPROC, &one) != 0) ::_exit(126);
        }
        for (const std::string& name : how.unset_env) ::unsetenv(name.c_str());
        for (const std::string& pair : how.set_env) ::putenv(const_cast<char*>(pair.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (how.pseudo_terminal) ::close(terminal_child);

    // Feed the input while reading both outputs, so that neither side blocks.
    std::size_t fed = 0;
    int to_child = in_pipe[1];
    if (how.input.empty()) {
        ::close(to_child);
        to_child = -1;
    }
    const int from_out = how.pseudo_terminal ? terminal : how.closed_output ? -1 : out_pipe[0];
    if (how.pseudo_terminal) ::close(out_pipe[0]);
    bool out_open = !how.closed_output, err_open = true;
    ::signal(SIGPIPE, SIG_IGN);
    while (out_open || err_open || to_child >= 0) {
        std::array<pollfd, 3> fds{
            {{out_open ? from_out : -1, POLLIN, 0}, {err_open ? err_pipe[0] : -1, POLLIN, 0}, {to_child, POLLOUT, 0}}};
        if (::poll(fds.data(), fds.size(), 20000) <= 0) break;
        if (fds[0].revents != 0) out_open = drain_some(from_out, result.out);
        if (fds[1].revents != 0) err_open = drain_some(err_pipe[0], result.err);
        if (to_child >= 0 && fds[2].revents != 0) {
            const ssize_t n = ::write(to_child, how.input.data() + fed, how.input.size() - fed);
            if (n > 0) fed += static_cast<std::size_t>(n);
            if (n < 0 || fed == how.input.size()) {
                ::close(to_child);
                to_child = -1;
            }
        }
    }
    if (to_child >= 0) ::close(to_child);
    if (from_out >= 0) ::close(from_out);
    ::close(err_pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace keldrave::test
