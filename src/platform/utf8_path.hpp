// Paths as the game holds them in text: UTF-8. A path made from char8_t text is read as UTF-8 on
// every platform and u8string() gives it back, where a path made from plain char text, string() and
// the file streams' char* constructors follow the system's narrow encoding: on Windows the ANSI
// code page, through which a folder named in Chinese does not survive. Open files through the path.
#pragma once

#include <filesystem>
#include <string>

namespace velmora {

inline std::filesystem::path utf8_path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string path_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace velmora
