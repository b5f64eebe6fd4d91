#include "platform/web/browser_files.hpp"

#include <emscripten.h>

namespace velmora {

namespace {

// The page's commit: IndexedDB's transaction either stores every change or none. The outcome comes
// back through velmora_page_event (browser_page.cpp): 0 stored, 1 the quota is full, 2 another failure.
// clang-format off
EM_JS(void, velmora_commit_folder, (), {
    Module.velmoraCommits = (Module.velmoraCommits || 0) + 1;
    FS.syncfs(false, function(err) {
        var code = 0;
        if (err) code = (err.name === 'QuotaExceededError' || (err.error && err.error.name === 'QuotaExceededError')) ? 1 : 2;
        if (Module.velmoraCommitFault) code = Module.velmoraCommitFault;  // the tests' full quota
        Module.velmoraStored = code === 0;
        Module.velmoraCommitsDone = (Module.velmoraCommitsDone || 0) + 1;
        Module._velmora_page_event(1, code);
    });
    // clang-format on
});

}  // namespace

BrowserFiles::BrowserFiles(std::filesystem::path root)
    // Writes land in memory, where a sync costs nothing and proves nothing: durability is the commit.
    : disk_(std::move(root), false), commits_([] { velmora_commit_folder(); }) {}

std::unique_ptr<FileLock> BrowserFiles::lock(const std::filesystem::path&) {
    // A browser without Web Locks cannot tell: this tab plays as the only one, as before.
    if (EM_ASM_INT({ return Module.velmoraHoldsSave === false ? 0 : 1; })) return std::make_unique<FileLock>();
    failure_ = std::make_error_code(std::errc::operation_would_block);
    return nullptr;
}

bool BrowserFiles::sync_dir(const std::filesystem::path&) {
    failure_ = commits_.last();
    commits_.request();
    return !failure_;
}

}  // namespace velmora
