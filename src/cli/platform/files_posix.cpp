#include "cli/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace keldrave::platform {

namespace {

std::string reason_of(int error) { return std::strerror(error); }

std::string last_reason() { return reason_of(errno); }

int fd_of(std::intptr_t native) { return static_cast<int>(native); }

file_kind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return file_kind::regular;
    if (S_ISDIR(mode)) return file_kind::directory;
    if (S_ISFIFO(mode)) return file_kind::fifo;
    if (S_ISLNK(mode)) return file_kind::link;
    return file_kind::other;
}

// The kind a folder's entry tells itself, as the file system gives it in
// the listing; none when it does not (then only a look at the file tells).
std::optional<file_kind> kind_of_entry(const dirent& entry) {
    switch (entry.d_type) {
        case DT_REG: return file_kind::regular;
        case DT_DIR: return file_kind::directory;
        case DT_FIFO: return file_kind::fifo;
        case DT_LNK: return file_kind::link;
        case DT_CHR:
        case DT_BLK:
        case DT_SOCK: return file_kind::other;
        default: return std::nullopt;
    }
}

file_facts facts_of(const struct stat& st) {
    file_facts f;
    f.kind = kind_of(st.st_mode);
    // An inode number is unique only within its device, so both are needed to tell files apart.
    f.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    // Keeps the set-id and sticky bits with the nine access bits and drops the file type: 0100644
    // becomes 0644.
    f.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
    f.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    f.owner = static_cast<std::uint32_t>(st.st_uid);
    f.group = static_cast<std::uint32_t>(st.st_gid);
    return f;
}

// Opening a FIFO can block until its other end is opened, and a signal may interrupt that wait, so
// EINTR starts the open again. O_CLOEXEC keeps the descriptor out of programs this process
// executes. The mode counts only when flags create a file.
opened_file open_with(const std::string& path, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {file_handle(), last_reason()};
    return {file_handle(fd, true), {}};
}

looked_up look(const std::string& path, bool follow) {
    struct stat st {};
    const int got = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (got == 0) return {facts_of(st), {}};
    // Only ENOENT means missing, reported with an empty reason. A path such as a/b where a is a
    // regular file fails with ENOTDIR and gives a reason instead.
    if (errno == ENOENT) return {file_facts{}, {}};
    return {file_facts{}, last_reason()};
}

}  // namespace

std::string_view path_separators() { return "/"; }

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

file_handle::~file_handle() {
    // An error found here is lost, so a caller that must know its output was stored calls close()
    // first. After that native_ is -1 and nothing is closed twice.
    if (owned_ && native_ >= 0) ::close(fd_of(native_));
}

read_result file_handle::read(std::span<unsigned char> into) {
    read_result r;
    // A pipe may hand over less than was asked: with room for 4096 bytes, a read of 1000 is
    // followed by one for 3096. Bytes read before an error stay counted beside the reason.
    while (r.bytes < into.size()) {
        const ssize_t n = ::read(fd_of(native_), into.data() + r.bytes, into.size() - r.bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.reason = last_reason();
            break;
        }
        if (n == 0) break;
        r.bytes += static_cast<std::size_t>(n);
    }
    return r;
}

std::string file_handle::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_of(native_), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_reason();
        }
        // The system may take only part of the bytes: if 4 of 10 are written, the next turn offers
        // the remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

bool file_handle::seek(std::uint64_t offset) {
    return native_ >= 0 && ::lseek(fd_of(native_), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

// Moving by zero from the current position changes nothing, but fails on a pipe.
bool file_handle::can_seek() { return native_ >= 0 && ::lseek(fd_of(native_), 0, SEEK_CUR) >= 0; }

// Measures by moving to the end and back, so a handle at byte 10 of a 100-byte file gives 100 and
// stands at 10 again. A file that cannot be positioned gives nothing.
std::optional<std::uint64_t> file_handle::size() {
    const int fd = fd_of(native_);
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (here < 0 || end < 0 || ::lseek(fd, here, SEEK_SET) < 0) return std::nullopt;
    return static_cast<std::uint64_t>(end);
}

std::optional<file_facts> file_handle::facts() const {
    struct stat st {};
    if (native_ < 0 || ::fstat(fd_of(native_), &st) != 0) return std::nullopt;
    return facts_of(st);
}

std::string file_handle::take_mode_of(const file_facts& like) {
    const int fd = fd_of(native_);
    // Owner and group first, as changing them may clear set-id bits that the
    // mode then puts back. Only root may give a file away, and a user may
    // give it only a group of their own; otherwise it stays as created.
    (void)::fchown(fd, static_cast<uid_t>(like.owner), static_cast<gid_t>(like.group));
    // Unlike the mode given at creation, these bits are not reduced by the process's mask.
    if (::fchmod(fd, static_cast<mode_t>(like.permissions)) != 0) return last_reason();
    return {};
}

std::string file_handle::close() {
    if (native_ < 0 || !owned_) return {};
    // The handle forgets the descriptor before closing it, since the system may give the same
    // number to another file straight away.
    const int fd = fd_of(std::exchange(native_, -1));
    owned_ = false;
    // A close interrupted by a signal has still released the descriptor on
    // this system; it is not retried.
    if (::close(fd) != 0 && errno != EINTR) return last_reason();
    return {};
}

file_handle file_handle::standard_input() { return file_handle(STDIN_FILENO, false); }
file_handle file_handle::standard_output() { return file_handle(STDOUT_FILENO, false); }

opened_file open_to_read(const std::string& path) {
    opened_file opened = open_with(path, O_RDONLY | O_NOCTTY);
    const std::optional<file_facts> facts = opened.file.facts();
    // The system lets a folder be opened for reading, so it has to be refused here; the descriptor
    // is closed as opened goes. A failed open has no facts and keeps its own reason.
    if (facts && facts->kind == file_kind::directory) return {file_handle(), reason_of(EISDIR)};
    return opened;
}

checked_file open_to_check(const std::string& path) {
    constexpr int HOW = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    // A FIFO is checked through a handle that neither reads nor writes it.
    // Opened to read or write, the check would count as its reader and its
    // writer, and a reader that came in the meantime would see the FIFO end
    // when the check let go of it, before the output was written.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        file_handle looked(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC), true);
        // What was swapped in after the look is checked as any other file.
        const std::optional<file_facts> facts = looked.is_open() ? looked.facts() : std::nullopt;
        if (facts && facts->kind == file_kind::fifo) return {std::move(looked), false, {}};
    }
    // A file this process may write but not read is checked without its
    // first byte, as it cannot hold a program the process could lose.
    const int both = ::open(path.c_str(), O_RDWR | O_CLOEXEC | HOW);
    if (both >= 0) return {file_handle(both, true), true, {}};
    // Only a refusal of access is worth a second try with fewer rights; a missing file or a
    // symbolic link is reported at once.
    if (errno != EACCES) return {file_handle(), false, last_reason()};
    opened_file writing = open_with(path, O_WRONLY | HOW);
    return {std::move(writing.file), false, writing.reason};
}

opened_file open_to_write_in_place(const std::string& path) {
    return open_with(path, O_WRONLY | O_NOFOLLOW | O_NOCTTY);
}

looked_up look_at(const std::string& path) { return look(path, false); }
looked_up look_through(const std::string& path) { return look(path, true); }

link_text read_link(const std::string& path) {
    std::string target(256, '\0');
    for (;;) {
        // readlink does not say when it cut the text short, so a result that fills the buffer is
        // taken as incomplete: a 300-byte target fills 256 and is read again with 512.
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return {{}, last_reason()};
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return {std::move(target), {}};
        }
        target.resize(target.size() * 2);
    }
}

opened_folder open_folder(const std::string& path) {
    const std::string named = path.empty() ? std::string(".") : path;
    opened_file opened = open_with(named, O_PATH | O_DIRECTORY);
    if (!opened.reason.empty()) return {{}, std::move(opened.reason)};
    return {{std::move(opened.file), named}, {}};
}

// A new file is held locked for as long as the process has it open, so
// that a later run tells a file a stopped run left from one being written.
void hold(int fd) { (void)::flock(fd, LOCK_EX | LOCK_NB); }

opened_file create_unnamed(const folder_handle& folder) {
#ifdef O_TMPFILE
    const int fd = ::openat(fd_of(folder.handle.native()), ".", O_TMPFILE | O_WRONLY | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        hold(fd);
        return {file_handle(fd, true), {}, false};
    }
    return {file_handle(), last_reason(), false};
#else
    (void)folder;
    return {file_handle(), reason_of(EOPNOTSUPP), false};
#endif
}

opened_file create_new_in(const folder_handle& folder, const std::string& name) {
    const int fd = ::openat(fd_of(folder.handle.native()), name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        hold(fd);
        return {file_handle(fd, true), {}, false};
    }
    const bool taken = errno == EEXIST;
    return {file_handle(), last_reason(), taken};
}

linked name_unnamed(const file_handle& file, const folder_handle& folder, const std::string& name) {
    const int fd = fd_of(file.native());
    const int in = fd_of(folder.handle.native());
    // Naming a file by its handle alone takes a privilege; its entry under
    // /proc names it for anyone.
    if (::linkat(fd, "", in, name.c_str(), AT_EMPTY_PATH) == 0) return {};
    if (errno != EEXIST) {
        const std::string by_proc = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, by_proc.c_str(), in, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    }
    const bool taken = errno == EEXIST;
    return {last_reason(), taken};
}

linked link_in(const folder_handle& folder, const std::string& from, const std::string& to) {
    const int in = fd_of(folder.handle.native());
    if (::linkat(in, from.c_str(), in, to.c_str(), 0) == 0) return {};
    const bool taken = errno == EEXIST;
    return {last_reason(), taken};
}

std::string rename_in(const folder_handle& folder, const std::string& from, const std::string& to) {
    const int in = fd_of(folder.handle.native());
    return ::renameat(in, from.c_str(), in, to.c_str()) == 0 ? std::string() : last_reason();
}

std::string remove_in(const folder_handle& folder, const std::string& name) {
    return ::unlinkat(fd_of(folder.handle.native()), name.c_str(), 0) == 0 ? std::string() : last_reason();
}

bool remove_if_abandoned(const folder_handle& folder, const std::string& name) {
    const int in = fd_of(folder.handle.native());
    const int fd = ::openat(in, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const file_handle file(fd, true);
    struct stat held {};
    struct stat named {};
    // Held by a running process, or not the file that has the name now.
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    if (::fstatat(in, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != held.st_dev ||
        named.st_ino != held.st_ino) {
        return false;
    }
    return ::unlinkat(in, name.c_str(), 0) == 0;
}

watched_file watched_in(const folder_handle& folder, const std::string& name) { return {folder.handle.native(), name}; }

std::string make_folder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return {};
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? std::string() : reason_of(ENOTDIR);
    return reason_of(error);
}

folder_listing read_folder(const std::string& path) {
    folder_listing listing;
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) {
        listing.reason = last_reason();
        return listing;
    }
    const int fd = ::dirfd(folder);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            if (errno != 0) listing.reason = last_reason();
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        folder_entry e;
        e.name = name;
        if (const std::optional<file_kind> told = kind_of_entry(*entry)) {
            e.kind = *told;
        } else {
            struct stat st {};
            e.kind =
                ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? kind_of(st.st_mode) : file_kind::missing;
        }
        listing.entries.push_back(std::move(e));
    }
    ::closedir(folder);
    return listing;
}

}  // namespace keldrave::platform
