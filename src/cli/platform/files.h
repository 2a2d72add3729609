// The command's file system: opening, checking, creating, renaming and
// removing files and folders, reading a folder, and telling two names of one
// file apart from two files. Paths and reasons are UTF-8 text; a call that
// fails gives the system's own reason ("No such file or directory") and
// never throws. One implementation per operating system.
#pragma once

#include <cstdint>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/platform/process.h"

namespace keldrave::platform {

// The characters that end a folder's name in a path. '/' always works
// when a path is put together.
std::string_view path_separators();
// Whether a path starts at a root rather than in the current folder (or, for
// a link's target, in the link's own folder).
bool is_absolute(std::string_view path);

enum class file_kind : std::uint8_t { missing, regular, directory, fifo, link, other };

// Two names lead to one file exactly when their identities are equal.
struct file_identity {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    bool operator==(const file_identity&) const = default;
};

struct file_facts {
    file_kind kind = file_kind::missing;
    file_identity identity;
    std::uint32_t permissions = 0;  // the permission bits of the file's mode
    std::uint64_t size = 0;
    std::uint32_t owner = 0;        // the owning user and group, where the system has them
    std::uint32_t group = 0;
};

// What a read got: its bytes, and the reason when it stopped on an error
// rather than at the end of the file.
struct read_result {
    std::size_t bytes = 0;
    std::string reason;
};

// An open file; an owned one is closed when the handle goes.
class file_handle {
public:
    file_handle() = default;
    ~file_handle();
    file_handle(file_handle&& other) noexcept
        : native_(std::exchange(other.native_, -1)), owned_(std::exchange(other.owned_, false)) {}
    file_handle& operator=(file_handle&& other) noexcept {
        if (this != &other) {
            file_handle gone(std::move(*this));  // closes what this one held, as it goes
            native_ = std::exchange(other.native_, -1);
            owned_ = std::exchange(other.owned_, false);
        }
        return *this;
    }
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;

    bool is_open() const { return native_ >= 0; }

    // Reads until `into` is full, the file ends or an error.
    read_result read(std::span<unsigned char> into);
    // Writes every byte; the reason when that failed, empty otherwise.
    std::string write(std::string_view bytes);
    bool seek(std::uint64_t offset);
    // False for a file that cannot be positioned (a pipe, a terminal).
    bool can_seek();
    std::optional<std::uint64_t> size();
    std::optional<file_facts> facts() const;
    // Gives the file the permission bits, and where the process may, the
    // owner and group of `like`; the reason when the bits could not be set.
    std::string take_mode_of(const file_facts& like);
    // Closes an owned file; the reason when closing found an error.
    std::string close();

    // The process's standard streams, not owned.
    static file_handle standard_input();
    static file_handle standard_output();

    // The system's own handle, wide enough for any system's; -1 is none.
    using native_type = std::intptr_t;
    file_handle(native_type native, bool owned) : native_(native), owned_(owned) {}
    native_type native() const { return native_; }

private:
    native_type native_ = -1;
    bool owned_ = false;
};

struct opened_file {
    file_handle file;
    std::string reason;       // why it is not open; empty when it is
    bool name_taken = false;  // create_new_in(): a file of that name exists
};

// Opens a file to read it; a FIFO waits for its writer, as standard input
// does. A folder is refused.
opened_file open_to_read(const std::string& path);

// Opens an existing file without following a symbolic link and without
// waiting on a FIFO, to check what it is before it is replaced: for reading
// and writing where that is allowed, else for writing alone (`readable`
// tells which).
struct checked_file {
    file_handle file;
    bool readable = false;
    std::string reason;
};
checked_file open_to_check(const std::string& path);

// Opens an existing file that is not a regular file (a FIFO, a device, a
// terminal) to write to it directly; a FIFO waits for its reader.
opened_file open_to_write_in_place(const std::string& path);

// What is at `path`, the link itself for a symbolic link; kind `missing`
// when nothing is there, nothing when the name cannot be looked up.
struct looked_up {
    file_facts facts;
    std::string reason;
};
looked_up look_at(const std::string& path);
// The same, following symbolic links.
looked_up look_through(const std::string& path);

// The text a symbolic link holds.
struct link_text {
    std::string target;
    std::string reason;
};
link_text read_link(const std::string& path);

// A folder held open, so that the files made and renamed in it are named
// by their own short names, whatever the length of the folder's path.
struct folder_handle {
    file_handle handle;  // the open folder, where the system names files relative to one
    std::string path;    // its path, "." for the current folder
};
struct opened_folder {
    folder_handle folder;
    std::string reason;
};
opened_folder open_folder(const std::string& path);  // "" is the current folder

// Creates a file in the folder that has no name yet, for writing, readable
// and writable for everyone the process's file-creation mask allows: a
// process ended at any moment leaves nothing of it. Fails where the system
// or the file system cannot make one; create_new_in() is then used.
opened_file create_unnamed(const folder_handle& folder);
// Creates the file `name` in the folder, that must not exist yet, as above.
opened_file create_new_in(const folder_handle& folder, const std::string& name);

// Gives a file that create_unnamed() made the name `name` in its folder,
// failing when `name` exists (`name_taken`).
struct linked {
    std::string reason;
    bool name_taken = false;
};
linked name_unnamed(const file_handle& file, const folder_handle& folder, const std::string& name);
// Gives the file `from` of the folder the second name `to`, failing when
// `to` exists (`name_taken`) or where the file system keeps one name per
// file.
linked link_in(const folder_handle& folder, const std::string& from, const std::string& to);
// Each returns the reason when it failed, empty when it did what it says.
std::string rename_in(const folder_handle& folder, const std::string& from, const std::string& to);  // `to` may exist
std::string remove_in(const folder_handle& folder, const std::string& name);
// The entry a stop removes the file `name` of the folder by.
watched_file watched_in(const folder_handle& folder, const std::string& name);

std::string make_folder(const std::string& path);  // a folder already there is fine

struct folder_entry {
    std::string name;
    file_kind kind = file_kind::other;  // the entry itself: `link` for a symbolic link
};
struct folder_listing {
    std::vector<folder_entry> entries;  // in no particular order
    std::string reason;                 // why the folder cannot be read; empty when it could
};
folder_listing read_folder(const std::string& path);

}  // namespace keldrave::platform
