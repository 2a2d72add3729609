#include "cli/platform/files.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#include "cli/platform/wide_text_windows.h"

namespace keldrave::platform {

namespace {

using windows::system_path;
using windows::utf8_text;

// The most that one ReadFile or WriteFile call is given.
constexpr DWORD CHUNK = 1u << 30;

// How often, and how far apart, a rename that another process's open file
// stands in the way of is tried: two seconds in all.
constexpr int RENAME_ATTEMPTS = 40;
constexpr DWORD RENAME_PAUSE_MS = 50;

// Every other process may read, write, rename and remove a file this one
// has open, as on POSIX systems.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handle_of(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

std::intptr_t native_of(HANDLE handle) {
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

// The system's text for an error code, on one line without its full stop.
std::string reason_of(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason;
    if (length > 0 && text != nullptr) reason = utf8_text(std::wstring_view(text, length));
    if (text != nullptr) LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    if (reason.empty()) reason = "Error " + std::to_string(error);
    return reason;
}

std::string last_reason() { return reason_of(GetLastError()); }

bool is_missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool is_taken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// Symbolic links and junctions are links; other reparse points (cloud
// placeholders, deduplicated files) are the files they stand for.
bool is_link_tag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

// What an open handle is. A disk file or folder has a volume and an index
// that no other file on the machine shares; a pipe, the console and other
// devices have none, and stand for their kind.
std::optional<file_facts> facts_of(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return std::nullopt;
    file_facts facts;
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return std::nullopt;
        facts.kind = type == FILE_TYPE_PIPE ? file_kind::fifo : file_kind::other;
        facts.identity = {UINT64_MAX, type};
        facts.permissions = 0666;
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) && is_link_tag(tag.ReparseTag)) {
            facts.kind = file_kind::link;
        }
    }
    if (facts.kind != file_kind::link) {
        facts.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? file_kind::directory : file_kind::regular;
    }
    facts.identity = {info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    facts.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return facts;
}

struct raw_open {
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD error = NO_ERROR;
};

// Opens a path with CreateFileW: the handle, or the error it failed with.
raw_open open_raw(const std::string& path, DWORD access, DWORD disposition, DWORD flags, DWORD share = SHARE_ALL) {
    const std::wstring wide = system_path(path);
    HANDLE handle = CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
    return {handle, handle == INVALID_HANDLE_VALUE ? GetLastError() : NO_ERROR};
}

opened_file opened(const raw_open& raw) {
    if (raw.handle == INVALID_HANDLE_VALUE) return {file_handle(), reason_of(raw.error), is_taken(raw.error)};
    return {file_handle(native_of(raw.handle), true), {}, false};
}

opened_file open_with(const std::string& path, DWORD access, DWORD disposition, DWORD flags, DWORD share = SHARE_ALL) {
    return opened(open_raw(path, access, disposition, flags, share));
}

looked_up look(const std::string& path, bool follow) {
    // No access asked for: only what the file is, even where it may not be
    // read; a folder opens with the backup flag.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (!follow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    const raw_open raw = open_raw(path, 0, OPEN_EXISTING, flags);
    if (raw.handle == INVALID_HANDLE_VALUE) {
        if (is_missing(raw.error) || raw.error == ERROR_INVALID_NAME) return {file_facts{}, {}};
        return {file_facts{}, reason_of(raw.error)};
    }
    const std::optional<file_facts> facts = facts_of(raw.handle);
    const DWORD error = GetLastError();
    CloseHandle(raw.handle);
    if (!facts) return {file_facts{}, reason_of(error)};
    return {*facts, {}};
}

// Whether a path ends in a separator, after which a name follows directly.
bool ends_in_separator(std::wstring_view path) {
    return !path.empty() && (path.back() == L'\\' || path.back() == L'/' || path.back() == L':');
}

}  // namespace

// Windows takes '/' as well as its own backslash between a path's names.
std::string_view path_separators() { return "/\\"; }

// A path from a drive's top (C:\dir, C:/dir), a share's (\\server\share) or
// the working drive's (\dir, /dir) is absolute; C:name lies in drive C's
// working folder, and is not.
bool is_absolute(std::string_view path) {
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    if (!path.empty() && separator(path.front())) return true;
    return path.size() >= 3 && path[1] == ':' && separator(path[2]);
}

file_handle::~file_handle() {
    if (owned_ && native_ >= 0) CloseHandle(handle_of(native_));
}

read_result file_handle::read(std::span<unsigned char> into) {
    read_result r;
    while (r.bytes < into.size()) {
        const auto want = static_cast<DWORD>(std::min<std::size_t>(into.size() - r.bytes, CHUNK));
        DWORD got = 0;
        if (!ReadFile(handle_of(native_), into.data() + r.bytes, want, &got, nullptr)) {
            // The writer of a pipe has closed it: the input ends here.
            const DWORD error = GetLastError();
            if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) r.reason = reason_of(error);
            break;
        }
        if (got == 0) break;
        r.bytes += got;
    }
    return r;
}

std::string file_handle::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), CHUNK));
        DWORD put = 0;
        if (!WriteFile(handle_of(native_), bytes.data(), want, &put, nullptr)) return last_reason();
        if (put == 0) return reason_of(ERROR_WRITE_FAULT);
        bytes.remove_prefix(put);
    }
    return {};
}

bool file_handle::seek(std::uint64_t offset) {
    if (!can_seek() || offset > static_cast<std::uint64_t>(LLONG_MAX)) return false;
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle_of(native_), to, nullptr, FILE_BEGIN) != 0;
}

// Only a disk file has a position: on a pipe or a device the system's
// positioning call does nothing that means anything.
bool file_handle::can_seek() { return native_ >= 0 && GetFileType(handle_of(native_)) == FILE_TYPE_DISK; }

std::optional<std::uint64_t> file_handle::size() {
    LARGE_INTEGER size{};
    if (!can_seek() || !GetFileSizeEx(handle_of(native_), &size) || size.QuadPart < 0) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<file_facts> file_handle::facts() const { return native_ < 0 ? std::nullopt : facts_of(handle_of(native_)); }

// A Windows file has no permission bits, owner or group of this kind: a new
// file takes the access rules of its folder, and a read-only output is
// refused when it is checked.
std::string file_handle::take_mode_of(const file_facts&) { return {}; }

std::string file_handle::close() {
    if (native_ < 0 || !owned_) return {};
    HANDLE handle = handle_of(std::exchange(native_, -1));
    owned_ = false;
    // A new file is marked to vanish with its last handle while it is
    // written (see create_new); closing it keeps it.
    FILE_DISPOSITION_INFO keep{};
    keep.DeleteFile = FALSE;
    (void)SetFileInformationByHandle(handle, FileDispositionInfo, &keep, sizeof keep);
    if (!CloseHandle(handle)) return last_reason();
    return {};
}

file_handle file_handle::standard_input() { return file_handle(native_of(GetStdHandle(STD_INPUT_HANDLE)), false); }
file_handle file_handle::standard_output() { return file_handle(native_of(GetStdHandle(STD_OUTPUT_HANDLE)), false); }

opened_file open_to_read(const std::string& path) {
    opened_file opened = open_with(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN);
    const std::optional<file_facts> facts = opened.file.facts();
    if (facts && facts->kind == file_kind::directory) return {file_handle(), "Is a directory", false};
    return opened;
}

checked_file open_to_check(const std::string& path) {
    constexpr DWORD HOW = FILE_FLAG_OPEN_REPARSE_POINT;
    // A file this process may write but not read is checked without its
    // first byte, as it cannot hold a program the process could lose.
    const raw_open both = open_raw(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, HOW);
    if (both.error != ERROR_ACCESS_DENIED) {
        opened_file file = opened(both);
        return {std::move(file.file), file.reason.empty(), std::move(file.reason)};
    }
    opened_file writing = open_with(path, GENERIC_WRITE, OPEN_EXISTING, HOW);
    return {std::move(writing.file), false, std::move(writing.reason)};
}

opened_file open_to_write_in_place(const std::string& path) {
    return open_with(path, GENERIC_WRITE, OPEN_EXISTING, 0, FILE_SHARE_READ | FILE_SHARE_WRITE);
}

namespace {

opened_file create_new(const std::string& path) {
    // Others may read the new file and remove it, but not write it. It is
    // marked to vanish when its last handle closes until close() keeps it,
    // so that a process ended from outside (the task manager, a kill)
    // leaves no partial file behind either.
    const raw_open created =
        open_raw(path, GENERIC_WRITE | DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_DELETE);
    if (created.handle != INVALID_HANDLE_VALUE) {
        FILE_DISPOSITION_INFO vanish{};
        vanish.DeleteFile = TRUE;
        (void)SetFileInformationByHandle(created.handle, FileDispositionInfo, &vanish, sizeof vanish);
    }
    return opened(created);
}

}  // namespace

looked_up look_at(const std::string& path) { return look(path, false); }
looked_up look_through(const std::string& path) { return look(path, true); }

// A link's target as the file system resolves it: a full path, so that it
// needs no folder to be read against.
link_text read_link(const std::string& path) {
    const raw_open raw = open_raw(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (raw.handle == INVALID_HANDLE_VALUE) return {{}, reason_of(raw.error)};
    HANDLE handle = raw.handle;
    std::wstring target(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()), 0);
    if (length >= target.size()) {
        target.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()), 0);
    }
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (length == 0 || length >= target.size()) return {{}, reason_of(error)};
    target.resize(length);
    // \\?\C:\... is given as C:\..., \\?\UNC\server\... as \\server\...
    if (target.starts_with(L"\\\\?\\UNC\\")) {
        target = L"\\\\" + target.substr(8);
    } else if (target.starts_with(L"\\\\?\\")) {
        target = target.substr(4);
    }
    return {utf8_text(target), {}};
}

namespace {

std::string rename_replacing(const std::string& from, const std::string& to) {
    const std::wstring wide_from = system_path(from);
    const std::wstring wide_to = system_path(to);
    // One rename that replaces the old file: anyone who opens the name
    // finds the old file or the new one whole, never neither. A virus
    // scanner or an indexer that has just opened the new file holds it for
    // a moment; the rename is tried again for a while before it fails.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION || attempt == RENAME_ATTEMPTS) return reason_of(error);
        Sleep(RENAME_PAUSE_MS);
    }
}

linked link_new_name(const std::string& from, const std::string& to) {
    const std::wstring wide_from = system_path(from);
    const std::wstring wide_to = system_path(to);
    if (CreateHardLinkW(wide_to.c_str(), wide_from.c_str(), nullptr)) return {};
    DWORD error = GetLastError();
    if (!is_taken(error)) {
        // A file system without hard links (FAT): a rename that does not
        // replace is just as safe for a file nobody else has open.
        if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), 0)) return {};
        error = GetLastError();
    }
    return {reason_of(error), is_taken(error)};
}

std::string remove_file(const std::string& path) {
    const std::wstring wide = system_path(path);
    return DeleteFileW(wide.c_str()) ? std::string() : last_reason();
}

std::string in_folder(const folder_handle& folder, const std::string& name) {
    std::string path = folder.path;
    if (path_separators().find(path.back()) == std::string_view::npos) path += '\\';
    return path + name;
}

}  // namespace

// Paths here pass no length limit (system_path() gives them the long form),
// so the folder is kept by its path.
opened_folder open_folder(const std::string& path) { return {{file_handle(), path.empty() ? "." : path}, {}}; }

// A new file is made under its name, and vanishes when its last handle
// closes until close() keeps it (see create_new()).
opened_file create_unnamed(const folder_handle&) { return {file_handle(), reason_of(ERROR_NOT_SUPPORTED), false}; }

opened_file create_new_in(const folder_handle& folder, const std::string& name) {
    return create_new(in_folder(folder, name));
}

linked name_unnamed(const file_handle&, const folder_handle&, const std::string&) {
    return {reason_of(ERROR_NOT_SUPPORTED), false};
}

linked link_in(const folder_handle& folder, const std::string& from, const std::string& to) {
    return link_new_name(in_folder(folder, from), in_folder(folder, to));
}

std::string rename_in(const folder_handle& folder, const std::string& from, const std::string& to) {
    return rename_replacing(in_folder(folder, from), in_folder(folder, to));
}

std::string remove_in(const folder_handle& folder, const std::string& name) {
    return remove_file(in_folder(folder, name));
}

watched_file watched_in(const folder_handle& folder, const std::string& name) { return {-1, in_folder(folder, name)}; }

std::string make_folder(const std::string& path) {
    const std::wstring wide = system_path(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) return {};
    const DWORD error = GetLastError();
    if (is_taken(error)) {
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
    }
    return reason_of(error);
}

folder_listing read_folder(const std::string& path) {
    folder_listing listing;
    std::wstring pattern = system_path(path);
    if (!ends_in_separator(pattern)) pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        // A drive's root may hold nothing at all, not even "." and "..".
        if (GetLastError() != ERROR_FILE_NOT_FOUND) listing.reason = last_reason();
        return listing;
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        folder_entry entry;
        entry.name = utf8_text(name);
        const DWORD attributes = found.dwFileAttributes;
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && is_link_tag(found.dwReserved0)) {
            entry.kind = file_kind::link;
        } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            entry.kind = file_kind::directory;
        } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
            entry.kind = file_kind::other;
        } else {
            entry.kind = file_kind::regular;
        }
        listing.entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) listing.reason = reason_of(error);
    return listing;
}

}  // namespace keldrave::platform
