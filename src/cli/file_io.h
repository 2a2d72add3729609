// The command's inputs and outputs: files by name, standard input and
// standard output, and the console stream.
//
// An output file is never written in place. Its source goes to a new file
// in the same folder that has no name while it is written, where the system
// can make one (else a name starting with ".keldrave-", created only if no
// such file exists); when the run of that file ends it is given such a name
// and renamed onto the output's name, so a file under an output's name is
// always either what was there before or a whole run's output. A stopped
// process removes its unfinished new files (platform/process.h). The new
// file is named relative to its folder held open, so that any output path
// the system accepts is accepted. An output that is a symbolic link is
// replaced where the link leads; an output that is not a regular file (a
// FIFO, a device, a terminal) is written directly. No output is written
// over an input of its run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "cli/platform/files.h"
#include "keldrave/keldrave.h"

namespace keldrave {

// A compiled program read from a file by name, or from standard input for
// "-". An input that cannot be positioned (a pipe, a FIFO by its name) is
// read whole into memory on opening.
class file_input final : public input {
public:
    explicit file_input(std::string path) : path_(std::move(path)) {}
    file_input(const file_input&) = delete;
    file_input& operator=(const file_input&) = delete;

    // False for a missing or unreadable file and for a folder.
    bool open() override;
    std::size_t read(std::span<unsigned char> into) override;
    bool seek(std::uint64_t offset) override;
    std::optional<std::uint64_t> size() override;

    // The open file's identity, to tell an output that is the input itself.
    std::optional<platform::file_identity> identity() const;
    // Why the file could not be opened or read; empty when nothing failed.
    const std::string& reason() const { return reason_; }

private:
    std::string path_;
    platform::file_handle file_;
    bool in_memory_ = false;
    std::vector<unsigned char> held_;
    std::size_t position_ = 0;
    std::string reason_;
};

// The files a run reads, by identity: no output of the run may be one of
// them.
class run_inputs {
public:
    // False when the file was added already.
    bool add(const platform::file_identity& id) { return ids_.insert(id).second; }
    bool contains(const platform::file_identity& id) const { return ids_.contains(id); }

private:
    struct identity_hash {
        std::size_t operator()(const platform::file_identity& id) const {
            return std::hash<std::uint64_t>{}(id.number * 31 + id.device);
        }
    };
    std::unordered_set<platform::file_identity, identity_hash> ids_;
};

// How an output file may be written.
struct output_rules {
    bool regular_only = false;           // refuse what is not a regular file (batch mode, map files)
    bool no_clobber = false;             // leave an existing file alone
    const run_inputs* inputs = nullptr;  // every input of the run, when there are more than the output's own
};

// The source written to a file by name, or to standard output for "-".
// Nothing is created before open(), and open() refuses a file that is the
// input itself or a compiled program. finish() puts the new file in place,
// also after a failed decode (its partial source is the output); a write
// that failed leaves the old file as it was.
class file_output final : public output {
public:
    file_output(std::string path, const file_input* input, output_rules rules = {})
        : path_(std::move(path)), input_(input), rules_(rules) {}
    ~file_output() override;
    file_output(const file_output&) = delete;
    file_output& operator=(const file_output&) = delete;

    open_refusal open() override;
    bool write(std::string_view bytes) override;
    bool finish() override;

    // Why the file could not be opened, written or put in place; empty
    // when nothing failed.
    const std::string& reason() const { return reason_; }
    // With no_clobber: the output existed, and was left alone.
    bool skipped() const { return skipped_; }

private:
    open_refusal refuse(std::string reason);
    bool is_an_input(const platform::file_identity& id) const;
    open_refusal open_new_file();
    bool place_new_file();
    bool replace_with_new_file();
    bool put_in_place();
    void drop_new_file();

    std::string path_;
    const file_input* input_;
    output_rules rules_;
    std::string target_;                // where the source lands: the path, or where its links lead
    platform::folder_handle folder_;    // the target's folder, held open while the new file is in it
    std::string target_name_;           // the target's name in that folder
    bool unnamed_ = false;              // the new file has no name yet
    std::string temporary_;             // the new file's name in the folder while it has one; empty when none
    platform::watched_file watched_;    // the same, as a stop removes it
    std::optional<platform::file_facts> replaced_;  // the regular file that was checked, if one was there
    platform::file_handle file_;
    bool failed_ = false;
    bool skipped_ = false;
    std::string reason_;
};

// The console: a stream such as standard output or standard error. A write
// that fails (a closed pipe) is dropped, and the work goes on.
class stream_output final : public output {
public:
    explicit stream_output(std::FILE* stream) : stream_(stream) {}
    bool write(std::string_view bytes) override;
    bool finish() override;

private:
    std::FILE* stream_;
};

// Whether a new file can be created in the folder: one is created and
// removed again. The reason when it cannot.
std::string try_creating_in(const std::string& folder);

// Writes "keldrave: PATH: REASON" on standard error.
void report_file_error(std::string_view path, std::string_view reason);

// The same for the input and then the output of a run, for each that failed
// to be opened, read or written.
void report_file_errors(std::string_view input_name, const file_input& in, std::string_view output_name,
                        const file_output& out);

}  // namespace keldrave
