#include "cli/file_io.h"

#include <algorithm>
#include <array>
#include <functional>

#include "cli/platform/process.h"
#include "reader/reader.h"
#include "run/shown_path.h"

namespace keldrave {

namespace {

namespace os = platform;

// A chain of symbolic links is followed this far, as the system does.
constexpr int MOST_LINKS = 40;

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of(os::path_separators());
    if (slash == std::string::npos) return {};
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string in_folder(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string path = folder;
    if (os::path_separators().find(path.back()) == std::string_view::npos) path += '/';
    path += name;
    return path;
}

struct resolved {
    std::string path;
    std::string reason;
};

// Where a name leads through its symbolic links: the name itself when it is
// none, or the last link's target, which need not exist.
resolved follow_links(std::string path) {
    for (int hops = 0; hops <= MOST_LINKS; ++hops) {
        const os::looked_up here = os::look_at(path);
        if (!here.reason.empty()) return {std::move(path), here.reason};
        if (here.facts.kind != os::file_kind::link) return {std::move(path), {}};
        os::link_text link = os::read_link(path);
        if (!link.reason.empty()) return {std::move(path), link.reason};
        path = os::is_absolute(link.target) ? std::move(link.target) : in_folder(folder_of(path), link.target);
    }
    return {std::move(path), "Too many levels of symbolic links"};
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of(os::path_separators());
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name for the new file beside `target` that says whose it is; a later
// attempt takes the next one when another run holds it. The same target
// always starts from the same name, so that a run finds what a stopped run
// writing it left.
std::string temporary_name(const std::string& target, unsigned attempt) {
    std::array<char, 64> name{};
    const auto key = static_cast<unsigned long long>(std::hash<std::string>{}(target));
    std::snprintf(name.data(), name.size(), ".keldrave-%llx-%u.tmp", key, attempt);
    return name.data();
}

constexpr std::string_view LEFT_BY_A_STOPPED_RUN = "removed a temporary file that a stopped run left beside it: ";

// Whether a creation that succeeded is closed at once or left open, the
// stops held back until the caller closes it.
enum class creation : std::uint8_t { closed, held };

// Makes a file named by `make` in `folder` under a temporary name of
// `target`'s, watched from before it exists: the name, or the reason when
// no file could be made.
template <typename Make>
std::string make_watched(const os::folder_handle& folder, const std::string& target, std::string& name,
                         os::watched_file& watched, Make make, creation after = creation::closed) {
    bool retried = false;  // the name's file was removed as a stopped run's
    for (unsigned attempt = 0;;) {
        name = temporary_name(target, attempt);
        watched = os::watched_in(folder, name);
        if (!os::watch_temporary(&watched)) {
            name.clear();
            return "Too many files open at once";
        }
        const auto made = make(name);
        if (made.reason.empty()) {
            if (after == creation::closed) os::end_creation();
            return {};
        }
        os::end_creation();
        os::forget_temporary(&watched);
        const bool freed = made.name_taken && !retried && os::remove_if_abandoned(folder, name);
        if (freed) report_file_error(target, std::string(LEFT_BY_A_STOPPED_RUN) + name);
        name.clear();
        if (!made.name_taken) return made.reason;
        // A name freed from a stopped run's file is tried once more; else the next.
        retried = freed;
        if (!freed) ++attempt;
    }
}

constexpr std::string_view AN_INPUT = "is an input of this run";
constexpr std::string_view CHANGED = "The file changed while the output was written; it is left as it is";
constexpr std::string_view UNREADABLE = "cannot be read to check that it is no compiled program";

}  // namespace

std::string try_creating_in(const std::string& folder) {
    os::opened_folder opened = os::open_folder(folder);
    if (!opened.reason.empty()) return opened.reason;
    // A file with no name, where the system makes one, leaves nothing
    // behind whenever the process ends.
    if (os::opened_file unnamed = os::create_unnamed(opened.folder); unnamed.reason.empty()) return {};
    const std::string probe = "check-" + std::to_string(os::process_number());
    std::string name;
    os::watched_file watched;
    os::opened_file created;
    std::string why = make_watched(opened.folder, probe, name, watched, [&](const std::string& as) {
        created = os::create_new_in(opened.folder, as);
        return os::linked{created.reason, created.name_taken};
    });
    if (why.empty()) {
        created.file.close();
        (void)os::remove_in(opened.folder, name);
        os::forget_temporary(&watched);
    }
    return why;
}

void report_file_error(std::string_view path, std::string_view reason) {
    std::string line = "keldrave: " + shown_path(path) + ": ";
    line += reason;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void report_file_errors(std::string_view input_name, const file_input& in, std::string_view output_name,
                        const file_output& out) {
    if (!in.reason().empty()) report_file_error(input_name, in.reason());
    if (!out.reason().empty()) report_file_error(output_name, out.reason());
}

bool file_input::open() {
    if (path_ == "-") {
        file_ = os::file_handle::standard_input();
    } else {
        os::opened_file opened = os::open_to_read(path_);
        if (!opened.reason.empty()) {
            reason_ = std::move(opened.reason);
            return false;
        }
        file_ = std::move(opened.file);
    }
    if (const std::optional<os::file_facts> facts = file_.facts(); facts && facts->kind == os::file_kind::directory) {
        reason_ = "Is a directory";
        return false;
    }
    if (!file_.can_seek()) {
        // A pipe or a FIFO: held in memory, since the directory at its end
        // must be read before its header.
        std::array<unsigned char, 1 << 16> chunk;
        for (;;) {
            const os::read_result got = file_.read(chunk);
            held_.insert(held_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got.bytes));
            if (!got.reason.empty()) reason_ = got.reason;
            if (got.bytes < chunk.size()) break;
        }
        in_memory_ = true;
    }
    return true;
}

std::size_t file_input::read(std::span<unsigned char> into) {
    if (!in_memory_) {
        if (!file_.is_open()) return 0;
        const os::read_result got = file_.read(into);
        if (!got.reason.empty()) reason_ = got.reason;
        return got.bytes;
    }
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
    return file_.is_open() && file_.seek(offset);
}

std::optional<std::uint64_t> file_input::size() {
    if (in_memory_) return held_.size();
    if (!file_.is_open()) return std::nullopt;
    return file_.size();
}

std::optional<platform::file_identity> file_input::identity() const {
    const std::optional<os::file_facts> facts = file_.facts();
    if (!facts) return std::nullopt;
    return facts->identity;
}

file_output::~file_output() { drop_new_file(); }

open_refusal file_output::refuse(std::string reason) {
    reason_ = std::move(reason);
    return open_refusal::cannot_open;
}

// Whether a file is one of the run's other inputs (the output's own is
// checked on its own, with a refusal of its own).
bool file_output::is_an_input(const os::file_identity& id) const {
    return rules_.inputs != nullptr && rules_.inputs->contains(id);
}

open_refusal file_output::open() {
    if (path_ == "-") {
        file_ = os::file_handle::standard_output();
        // Standard output sent to a file of the run (`1<>input`, `>> input`).
        const std::optional<os::file_facts> facts = file_.facts();
        const std::optional<os::file_identity> in = input_ != nullptr ? input_->identity() : std::nullopt;
        const bool of_the_run = facts && ((in && *in == facts->identity) || is_an_input(facts->identity));
        if (of_the_run && facts->kind == os::file_kind::regular) {
            file_ = os::file_handle();
            return refuse(std::string(AN_INPUT));
        }
        return open_refusal::none;
    }
    if (path_.empty()) return refuse("No such file or directory");
    resolved where = follow_links(path_);
    if (!where.reason.empty()) return refuse(std::move(where.reason));
    target_ = std::move(where.path);
    const os::looked_up there = os::look_at(target_);
    if (!there.reason.empty()) return refuse(there.reason);
    if (there.facts.kind == os::file_kind::missing) return open_new_file();
    if (rules_.no_clobber) {
        skipped_ = true;
        return refuse("File exists");
    }

    // The checks and what follows act on this one open file: a link swapped
    // in at the name meanwhile makes the open fail rather than lead elsewhere.
    os::checked_file checked = os::open_to_check(target_);
    if (!checked.reason.empty()) return refuse(std::move(checked.reason));
    const std::optional<os::file_facts> facts = checked.file.facts();
    if (!facts) return refuse("Can not read what the file is");
    if (input_ != nullptr) {
        // Replacing the input would leave the only copy of the program half read.
        if (const std::optional<os::file_identity> in = input_->identity(); in && *in == facts->identity) {
            return open_refusal::same_file;
        }
    }
    if (is_an_input(facts->identity)) return refuse(std::string(AN_INPUT));
    if (facts->kind == os::file_kind::regular) {
        if (facts->size > 0) {
            // A file whose first byte cannot be read may be a compiled
            // program all the same.
            std::array<unsigned char, 1> first{};
            if (!checked.readable || checked.file.read(first).bytes != 1) return refuse(std::string(UNREADABLE));
            if (first[0] == SIGNATURE) return open_refusal::compiled_program;
        }
        replaced_ = facts;
        checked.file.close();
        return open_new_file();
    }
    if (rules_.regular_only) return refuse("Not a regular file");
    // A FIFO, a device or a terminal is written as it is. The check's own
    // handle is closed first, so that a FIFO waits for its reader.
    checked.file.close();
    os::opened_file direct = os::open_to_write_in_place(target_);
    if (!direct.reason.empty()) return refuse(std::move(direct.reason));
    const std::optional<os::file_facts> now = direct.file.facts();
    if (!now || now->identity != facts->identity) return refuse("The file changed while it was checked");
    file_ = std::move(direct.file);
    return open_refusal::none;
}

open_refusal file_output::open_new_file() {
    os::opened_folder folder = os::open_folder(folder_of(target_));
    if (!folder.reason.empty()) return refuse(std::move(folder.reason));
    folder_ = std::move(folder.folder);
    target_name_ = name_of(target_);
    if (os::opened_file unnamed = os::create_unnamed(folder_); unnamed.reason.empty()) {
        file_ = std::move(unnamed.file);
        unnamed_ = true;
    } else {
        os::opened_file created;
        std::string why = make_watched(folder_, target_, temporary_, watched_, [&](const std::string& name) {
            created = os::create_new_in(folder_, name);
            return os::linked{created.reason, created.name_taken};
        });
        if (!why.empty()) return refuse(std::move(why));
        file_ = std::move(created.file);
    }
    // The new file keeps the old one's permissions (and its owner and group
    // where the process may give them); a new output gets what the
    // file-creation mask gives.
    if (replaced_) (void)file_.take_mode_of(*replaced_);
    return open_refusal::none;
}

// Names the whole new file that has no name at the output's name, where
// there was nothing when it was checked: the one step fails when a file has
// appeared there meanwhile, which is kept. No temporary name is needed.
bool file_output::place_new_file() {
    unnamed_ = false;
    const std::optional<os::file_facts> made = file_.facts();
    const os::linked linked = os::name_unnamed(file_, folder_, target_name_);
    if (!linked.reason.empty()) {
        file_.close();
        if (!linked.name_taken) {
            reason_ = linked.reason;
        } else if (rules_.no_clobber) {
            skipped_ = true;
            reason_ = "File exists";
        } else {
            reason_ = CHANGED;
        }
        return false;
    }
    if (std::string why = file_.close(); !why.empty()) {
        // What closing found wrong is not left under the output's name.
        const os::looked_up there = os::look_at(target_);
        if (made && there.reason.empty() && there.facts.identity == made->identity) {
            (void)os::remove_in(folder_, target_name_);
        }
        failed_ = true;
        reason_ = std::move(why);
        return false;
    }
    return true;
}

// Puts the whole new file that has no name in place of the old file that
// was checked: the old file is looked at first, then the new file is given
// a temporary name and at once renamed onto the output's name, the stops
// held back meanwhile, so that its temporary name exists for as short a
// moment as can be (a kill then is the only way to leave it behind).
bool file_output::replace_with_new_file() {
    unnamed_ = false;
    const auto give_up = [&](std::string why) {
        file_.close();
        reason_ = std::move(why);
        return false;
    };
    const os::looked_up there = os::look_at(target_);
    if (!there.reason.empty()) return give_up(there.reason);
    if (there.facts.kind != os::file_kind::missing &&
        (there.facts.kind != os::file_kind::regular || there.facts.identity != replaced_->identity)) {
        return give_up(std::string(CHANGED));
    }
    if (std::string why = make_watched(
            folder_, target_, temporary_, watched_,
            [&](const std::string& name) { return os::name_unnamed(file_, folder_, name); }, creation::held);
        !why.empty()) {
        return give_up(std::move(why));
    }
    std::string why = file_.close();
    if (why.empty()) why = os::rename_in(folder_, temporary_, target_name_);
    os::end_creation();
    if (!why.empty()) {
        failed_ = true;
        reason_ = std::move(why);
        drop_new_file();
        return false;
    }
    os::forget_temporary(&watched_);
    temporary_.clear();
    return true;
}

void file_output::drop_new_file() {
    if (temporary_.empty()) return;
    file_.close();
    (void)os::remove_in(folder_, temporary_);
    os::forget_temporary(&watched_);
    temporary_.clear();
}

// Renames the new file onto the output's name, as long as that name still
// holds the file that was checked (or still nothing, where nothing was).
bool file_output::put_in_place() {
    const os::looked_up there = os::look_at(target_);
    if (!there.reason.empty()) {
        reason_ = there.reason;
        return false;
    }
    const bool unchanged =
        replaced_ ? there.facts.kind == os::file_kind::regular && there.facts.identity == replaced_->identity
                  : there.facts.kind == os::file_kind::missing;
    if (!unchanged && there.facts.kind != os::file_kind::missing) {
        reason_ = CHANGED;
        return false;
    }
    if (rules_.no_clobber) {
        // Only a new name: a file that appeared meanwhile is kept.
        const os::linked linked = os::link_in(folder_, temporary_, target_name_);
        if (linked.reason.empty()) return true;
        if (linked.name_taken) {
            skipped_ = true;
            reason_ = "File exists";
            return false;
        }
    }
    reason_ = os::rename_in(folder_, temporary_, target_name_);
    if (!reason_.empty()) return false;
    os::forget_temporary(&watched_);
    temporary_.clear();
    return true;
}

bool file_output::write(std::string_view bytes) {
    if (!file_.is_open() || failed_) return false;
    if (std::string why = file_.write(bytes); !why.empty()) {
        failed_ = true;
        reason_ = std::move(why);
    }
    return !failed_;
}

bool file_output::finish() {
    if (!file_.is_open()) return false;
    if (path_ == "-") return !failed_;
    if (unnamed_) {
        if (failed_) {
            file_.close();  // a file with no name goes with its last handle
            return false;
        }
        return replaced_ ? replace_with_new_file() : place_new_file();
    }
    if (std::string why = file_.close(); !why.empty() && !failed_) {
        failed_ = true;
        reason_ = std::move(why);
    }
    if (temporary_.empty()) return !failed_;
    // A source that could not be written whole does not replace the old file.
    const bool placed = !failed_ && put_in_place();
    drop_new_file();
    return placed;
}

bool stream_output::write(std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
}

bool stream_output::finish() { return std::fflush(stream_) == 0; }

}  // namespace keldrave
