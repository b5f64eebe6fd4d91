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

// Why nothing answers GET /healthz at host:port within a few seconds, or empty when it answers.
// Asked before a run, so that a server that is not there is said at once, not after the minute of
// patience a mutation is given while a server restarts.
std::string server_missing(const std::string& host, int port);

}  // namespace velmora::load
