// A question put to the player before a step that cannot be taken back (signing out), or when the game
// cannot go on as usual (another copy holds the save): a title, a line on what follows, the answer that
// acts and the quiet one. The main screen keeps the one asked and draws it over everything but the
// toast; Escape and the back request give the quiet answer.
#pragma once

#include <functional>
#include <string>

#include "kit/widgets.hpp"

namespace velmora {

class MainScreen;

struct Confirmation {
    std::string title, text;
    std::string yes;
    std::string no = "取消";
    std::function<void()> act;      // the answer yes, run once the card is gone
    std::function<void()> decline;  // the answer no (or Escape); may be empty
    // Where the keyboard starts: on the quiet answer, unless acting is the safe way on.
    bool start_on_yes = false;
};

// Draws the card over the host's frame (a veil takes every touch around it); the button the keyboard
// starts on.
kit::Button* draw_confirmation(MainScreen& host, const Confirmation& c);

}  // namespace velmora
