// Where the running program's packaged files are: the one place any executable of ours (the game,
// the server, the tools) looks up its own location. Plain C++ with no SDL, so the server and the
// command-line tools share it with the game.
//
// Two layouts are known, tried in this order:
//   build tree  <dir>/velmora-cli    with <dir>/data and <dir>/assets beside it
//   installed   <prefix>/bin/velmora with <prefix>/share/velmora/{data,assets}
// A development build also accepts the source tree's data/ and assets/, so a test program run from
// anywhere in the build directory finds them; a release build never looks there.
#pragma once

#include <filesystem>
#include <string>

namespace velmora {

// The directory of the running executable (/proc/self/exe on Linux); empty when the system gives
// no answer.
std::filesystem::path executable_dir();

// The folder holding data/ and assets/ for the program in exe_dir, by the rules above. When no
// layout matches it names the installed location, so an error about a missing file points where
// the package would have put it.
std::filesystem::path packaged_root(const std::filesystem::path& exe_dir);
std::filesystem::path packaged_root();  // for the running executable

// packaged_root() / "data": what the rules engine loads.
std::filesystem::path packaged_data_dir();
// packaged_root() / "locale": the compiled translation catalogs, <code>/<domain>.mo.
std::filesystem::path packaged_locale_dir();

// The version every program prints for --version ("0.1.0"), set once in the build.
const char* velmora_version();

}  // namespace velmora
