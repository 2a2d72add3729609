#include "cli/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/interrupted_outputs.h"
#include "reader/reader.h"

namespace keldrave {

namespace {

// write(2) until every byte is out or an error other than an interruption.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// read(2) until `into` is full or the input ends.
std::size_t read_all(int fd, std::span<unsigned char> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t n = ::read(fd, into.data() + done, into.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

file_input::~file_input() {
    if (owned_ && fd_ >= 0) ::close(fd_);
}

bool file_input::open() {
    if (path_ == "-") {
        fd_ = STDIN_FILENO;
    } else {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return false;
        owned_ = true;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (path_ == "-" && ::lseek(fd_, 0, SEEK_CUR) < 0) {
        // A pipe: held in memory, since the directory at its end must be
        // read before its header.
        std::array<unsigned char, 1 << 16> chunk;
        for (std::size_t got = read_all(fd_, chunk); got > 0; got = read_all(fd_, chunk)) {
            held_.insert(held_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        }
        in_memory_ = true;
    }
    return true;
}

std::size_t file_input::read(std::span<unsigned char> into) {
    if (!in_memory_) return fd_ < 0 ? 0 : read_all(fd_, into);
    const std::size_t n = std::min(into.size(), held_.size() - position_);
    std::copy_n(held_.data() + position_, n, into.data());
    position_ += n;
    return n;
}

bool file_input::seek(std::uint64_t offset) {
    if (in_memory_) {
        position_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, held_.size()));
        return true;
    }
    return fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::optional<std::uint64_t> file_input::size() {
    if (in_memory_) return held_.size();
    if (fd_ < 0) return std::nullopt;
    const off_t here = ::lseek(fd_, 0, SEEK_CUR);
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (here < 0 || end < 0 || ::lseek(fd_, here, SEEK_SET) < 0) return std::nullopt;
    return static_cast<std::uint64_t>(end);
}

bool is_compiled_program(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    unsigned char first = 0;
    const bool compiled = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                          ::read(fd, &first, 1) == 1 && first == SIGNATURE;
    ::close(fd);
    return compiled;
}

file_output::~file_output() {
    if (owned_ && fd_ >= 0) close_file();
}

bool file_output::close_file() {
    bool cut = true;
    if (written_over_) {
        const off_t end = ::lseek(fd_, 0, SEEK_CUR);
        cut = end >= 0 && ::ftruncate(fd_, end) == 0;
        forget_output(fd_);
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return cut && closed;
}

open_refusal file_output::open() {
    if (path_ == "-") {
        fd_ = STDOUT_FILENO;
        return open_refusal::none;
    }
    // Opening the input for writing would empty the only copy of the program.
    struct stat out_stat {};
    const bool exists = ::stat(path_.c_str(), &out_stat) == 0;
    if (exists && input_ != nullptr && input_->descriptor() >= 0) {
        struct stat in_stat {};
        if (::fstat(input_->descriptor(), &in_stat) == 0 && in_stat.st_dev == out_stat.st_dev &&
            in_stat.st_ino == out_stat.st_ino) {
            return open_refusal::same_file;
        }
    }
    if (exists && is_compiled_program(path_)) return open_refusal::compiled_program;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return open_refusal::cannot_open;
    owned_ = true;
    struct stat opened {};
    written_over_ = ::fstat(fd_, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size > 0;
    if (written_over_ && !watch_output(fd_)) {
        // Unwatched, it is emptied now, as an interrupted run must not
        // leave the old file's end behind what it wrote.
        written_over_ = false;
        if (::ftruncate(fd_, 0) != 0) return open_refusal::cannot_open;
    }
    return open_refusal::none;
}

bool file_output::write(std::string_view bytes) {
    if (fd_ < 0 || failed_) return false;
    if (!write_all(fd_, bytes)) failed_ = true;
    return !failed_;
}

bool file_output::finish() {
    if (fd_ < 0) return false;
    if (!owned_) return !failed_;
    const bool closed = close_file();
    return closed && !failed_;
}

bool stream_output::write(std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
}

bool stream_output::finish() { return std::fflush(stream_) == 0; }

}  // namespace keldrave
