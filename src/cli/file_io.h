// The command's inputs and outputs: files by name, standard input and
// standard output, and the console stream. Opening an output checks first
// that no compiled program would be destroyed by it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "keldrave/keldrave.h"

namespace keldrave {

// A compiled program read from a file by name, or from standard input for
// "-". A standard input that cannot be positioned (a pipe) is read whole
// into memory on opening.
class file_input final : public input {
public:
    explicit file_input(std::string path) : path_(std::move(path)) {}
    ~file_input() override;
    file_input(const file_input&) = delete;
    file_input& operator=(const file_input&) = delete;

    // False for a missing or unreadable file and for a folder.
    bool open() override;
    std::size_t read(std::span<unsigned char> into) override;
    bool seek(std::uint64_t offset) override;
    std::optional<std::uint64_t> size() override;

    // The open file's descriptor, -1 when it is none or is held in memory.
    int descriptor() const { return in_memory_ ? -1 : fd_; }

private:
    std::string path_;
    int fd_ = -1;
    bool owned_ = false;
    bool in_memory_ = false;
    std::vector<unsigned char> held_;
    std::size_t position_ = 0;
};

// The source written to a file by name, or to standard output for "-".
// Nothing is created or emptied before open(), and open() refuses a file
// that is the input itself or a compiled program.
//
// An existing file is not emptied when it is opened: it is written over
// from its start and cut to the length written when the output is
// finished or destroyed, or when the process is stopped by a signal that
// interrupted_outputs handles. Emptying a large file first would make the
// system drop its pages and, on some file systems, wait for the last run's
// writes to reach the disk; writing over them costs neither.
class file_output final : public output {
public:
    file_output(std::string path, const file_input* input) : path_(std::move(path)), input_(input) {}
    ~file_output() override;
    file_output(const file_output&) = delete;
    file_output& operator=(const file_output&) = delete;

    open_refusal open() override;
    bool write(std::string_view bytes) override;
    bool finish() override;

private:
    // Cuts a regular file to the bytes written and closes it; false when
    // either fails.
    bool close_file();

    std::string path_;
    const file_input* input_;
    int fd_ = -1;
    bool owned_ = false;
    bool failed_ = false;
    bool written_over_ = false;  // a regular file written from its start, to be cut when closed
};

// The console: a stream such as standard output or standard error.
class stream_output final : public output {
public:
    explicit stream_output(std::FILE* stream) : stream_(stream) {}
    bool write(std::string_view bytes) override;
    bool finish() override;

private:
    std::FILE* stream_;
};

// Whether `path` names a file whose first byte is the compiled program's
// signature: such a file is never overwritten.
bool is_compiled_program(const std::string& path);

}  // namespace keldrave
