// velmora-load's board modes: "seed" fills a database with synthetic players and turtles, "board"
// measures a running server's weight rankings board (see each mode's --help).
#pragma once

namespace velmora::load {

int seed_main(int argc, char** argv);
int board_main(int argc, char** argv);

}  // namespace velmora::load
