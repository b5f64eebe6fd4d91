#include "platform/platform.hpp"

#include <algorithm>

#include <SDL.h>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace velmora {

SdlPlatform::SdlPlatform(int argc, const char* const* argv) : args_(user_args(argc, argv)) {}

std::vector<std::string> SdlPlatform::user_args(int argc, const char* const* argv) {
    std::vector<std::string> all;
    for (int i = 1; i < argc; ++i)
        if (argv[i]) all.emplace_back(argv[i]);
    auto separator = std::find(all.begin(), all.end(), "--");
    if (separator != all.end()) return {separator + 1, all.end()};
    return all;
}

// The browser build says "Web" whatever the machine under the browser is: a phone or a computer.
std::string SdlPlatform::name() const {
#if defined(__EMSCRIPTEN__)
    return "Web";
#else
    return SDL_GetPlatform();
#endif
}

bool SdlPlatform::dev_build() const {
#if defined(VELMORA_DEV_BUILD)
    return true;
#else
    return false;
#endif
}

std::int64_t SdlPlatform::pid() const {
#if defined(_WIN32)
    return _getpid();
#else
    return ::getpid();
#endif
}

bool SdlPlatform::open_url(const std::string& url) {
    // Only web addresses: a link from a data file must not open local files or programs.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
    return SDL_OpenURL(url.c_str()) == 0;
}

std::string SdlPlatform::clipboard() const {
    if (!SDL_HasClipboardText()) return "";
    char* text = SDL_GetClipboardText();
    if (!text) return "";
    std::string out = text;
    SDL_free(text);
    return out;
}

bool SdlPlatform::set_clipboard(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; }

}  // namespace velmora
