// DiskFiles on Windows: the Win32 wide-character calls, so every path (a player's folder named in
// Chinese included) reaches the system as the UTF-8 text the game holds; the replace-on-rename the
// save relies on, written through to the disk; the single-copy lock as a byte-range lock; and
// owner-only files through the file's ACL, since Windows has no POSIX modes.
#include "platform/files.hpp"
#include "platform/windows/owner_only_acl.hpp"
#include "platform/windows/win32_error.hpp"

#include <windows.h>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Closes the handle however the function is left.
struct Handle {
    HANDLE h;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    bool close() {
        const bool ok = CloseHandle(h) != 0;
        h = INVALID_HANDLE_VALUE;
        return ok;
    }
};

}  // namespace

std::optional<std::string> DiskFiles::read(const fs::path& path) const {
    Handle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) {
        win32_failed();
        return std::nullopt;
    }
    std::string text;
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        // An error in the middle of the file is a failed read, never a shorter save.
        if (!ReadFile(file.h, buf, sizeof buf, &n, nullptr)) {
            win32_failed();
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buf, n);
    }
    return text;
}

namespace {

// The lock is the handle's: closing it, or the end of the process however it ends, lets go.
class HandleLock final : public FileLock {
public:
    explicit HandleLock(HANDLE file) : file_(file) {}
    ~HandleLock() override { CloseHandle(file_); }

private:
    HANDLE file_;
};

}  // namespace

std::unique_ptr<FileLock> DiskFiles::lock(const fs::path& path) {
    // Shared opening and a byte-range lock, not an opening that shares nothing: a virus scanner or
    // an indexer that opens the file for a moment then cannot pass for a second copy of the game.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        win32_failed();
        return nullptr;
    }
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        // Held by another process: told as POSIX tells it, so the caller needs no Windows code.
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            record_file_failure(std::make_error_code(std::errc::operation_would_block));
        else
            win32_failed(error);
        return nullptr;
    }
    return std::make_unique<HandleLock>(file);
}

bool DiskFiles::write(const fs::path& path, std::string_view data, WriteOptions options) {
    std::optional<OwnerOnlyAcl> acl;
    if (options.owner_only) {
        acl.emplace();
        if (!acl->ready()) return win32_failed();
    }
    Handle file{CreateFileW(path.c_str(), GENERIC_WRITE | WRITE_DAC, 0, acl ? acl->attributes() : nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) return win32_failed();
    // The ACL given to CreateFileW only applies to a file it creates; an older file that others
    // could read is narrowed here, before any secret is written into it.
    if (acl && !acl->apply(file.h)) return win32_failed();
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!WriteFile(file.h, p, chunk, &n, nullptr)) return win32_failed();
        p += n;
        left -= n;
    }
    // Flushed before the caller renames the file into place: without it a power cut can leave a
    // renamed but empty file where the last good one was.
    if (options.durable && sync_ && !FlushFileBuffers(file.h)) return win32_failed();
    if (!file.close()) return win32_failed();
    return true;
}

bool DiskFiles::link(const fs::path& from, const fs::path& to) {
    if (!CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return win32_failed();
    return true;
}

bool DiskFiles::rename(const fs::path& from, const fs::path& to) {
    // One call that replaces the target and returns only once the new name is on disk, which is
    // what a directory sync does for a rename elsewhere. A virus scanner or an indexer that has the
    // old file open makes the replace fail for a moment: a few short retries ride that out.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = GetLastError();
        const bool busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!busy || attempt == 4) return win32_failed(error);
        Sleep(20);
    }
}

// MOVEFILE_WRITE_THROUGH has put the rename on disk already, and Windows offers no flush of a
// directory's entries.
bool DiskFiles::sync_dir(const fs::path&) { return true; }

}  // namespace velmora
