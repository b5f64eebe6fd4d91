// The machine's own adapters for the game, chosen per platform: the desktop's disk, curl and a
// thread for saves; the browser's IndexedDB folder, fetch and no threads (src/platform/web/).
#pragma once

#include <memory>
#include <string>

#include "platform/files.hpp"
#include "platform/transport.hpp"

namespace velmora {

// Rooted at the per-user data directory (an empty root when there is none).
std::shared_ptr<Files> user_files();
std::shared_ptr<Transport> system_transport();
// The packaged ambient loop: the desktop's WAV, the page's Ogg Vorbis (a tenth of the download).
const char* packaged_ambient_clip();
// Whether the save may be written on a thread of its own.
bool background_saves();
// The server the game talks to when nothing else is set: "" for the build setting; the page's own
// origin in the browser.
std::string home_endpoint();

}  // namespace velmora
