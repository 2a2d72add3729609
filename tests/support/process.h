// Runs a program as a child process with chosen standard input and
// environment, and collects its standard output, standard error and status.
#pragma once

#include <string>
#include <vector>

namespace keldrave::test {

struct process_result {
    int status = -1;  // the exit status; 128 + the signal's number when one ended it
    std::string out;
    std::string err;
};

struct process_options {
    std::string input;                   // written to the child's standard input through a pipe
    std::vector<std::string> set_env;    // NAME=VALUE, set in the child
    std::vector<std::string> unset_env;  // names removed in the child
    bool pseudo_terminal = false;        // standard output on a pseudo-terminal instead of a pipe
    bool closed_output = false;          // standard output a pipe whose reading end is already closed
    bool no_threads = false;             // the child may start no thread (a process limit of one)
};

// Runs `argv[0]` with the arguments behind it in the working directory.
process_result run_process(const std::vector<std::string>& argv, const process_options& how = {});

// The path of the built command.
std::string keldrave_binary();

}  // namespace keldrave::test
