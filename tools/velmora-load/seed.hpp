// velmora-load's board modes: "seed" fills a database with synthetic players and turtles, "board"
// measures a running server's weight rankings board (see each mode's --help).
#pragma once

#include <string>

#include "game/protocol/routes.hpp"

namespace velmora::load {

using protocol::Route;
// A route's path as the load tool's links send it.
inline std::string route(Route r) { return protocol::path(r); }

int seed_main(int argc, char** argv);
int board_main(int argc, char** argv);

}  // namespace velmora::load
