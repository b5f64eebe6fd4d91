#include "platform/system_services.hpp"

#include <emscripten.h>

#include "platform/web/browser_files.hpp"
#include "platform/web/browser_page.hpp"
#include "platform/web/fetch_transport.hpp"

namespace velmora {

std::shared_ptr<Files> user_files() {
    auto files = std::make_shared<BrowserFiles>(user_data_dir());
    BrowserPage::get().files = files.get();
    return files;
}

std::shared_ptr<Transport> system_transport() {
    return std::make_shared<FetchTransport>();
}

const char* packaged_ambient_clip() {
    return "assets/stream.ogg";
}

// The page has one thread: a save is written in memory at once and committed to IndexedDB later.
bool background_saves() {
    return false;
}

namespace {

// Not through emscripten_run_script_string: that is eval, which the page's Content-Security-Policy
// forbids.
// clang-format off
EM_JS(int, page_origin, (char* out, int size), { return stringToUTF8(location.origin, out, size); });
// clang-format on

}  // namespace

// Same origin as the page: the server that served the page is the game server.
std::string home_endpoint() {
    char buffer[512] = {};
    page_origin(buffer, sizeof buffer);
    const std::string out = buffer;
    // A page opened from a file has no origin to talk to: the build setting then.
    return out == "null" ? std::string() : out;
}

}  // namespace velmora
