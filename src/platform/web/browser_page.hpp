// The page around the game: drives the frame loop from the browser's animation frames, and turns
// what the page sees into what the game expects of a device. The tab hidden or closed is the
// application's pause; the browser's back button and a phone's back gesture are the back key; the
// CSS safe-area insets are the display's safe area; the visual viewport tells the on-screen
// keyboard's height; a hidden text box of the page carries typing and composed input (input
// methods commit through composition) while a text field of the game is focused.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "kit/window.hpp"

namespace velmora {

class BrowserFiles;

class BrowserPage {
public:
    // The one page of this program; the page's callbacks find it here.
    static BrowserPage& get();

    // Runs the loop on animation frames. Never returns: the program lives on in the page.
    [[noreturn]] void run(kit::FrameLoop& loop, kit::Window& window);

    // The page goes out of sight or away: flush what must survive.
    std::function<void()> on_hidden;
    // A commit of the per-user folder ended in a way the player should hear of (see CommitQueue).
    std::function<void()> on_commit_news;
    // A picture fetched for the screen arrived: what shows it looks again.
    std::function<void()> on_picture;
    BrowserFiles* files = nullptr;

    // In the window's pixels, as the main screen wants them.
    kit::Rect safe_area() const;
    kit::Vec2 screen_size() const;
    float keyboard_height() const;
    // The browser window's inner size in CSS pixels, for the first window size.
    static kit::Vec2 inner_size();

    // The texture cache's fetcher: pictures are not in the start-up package but fetched beside the
    // page when first wanted (a species picture with its parts mask). True while one is coming.
    bool want_picture(const std::string& full);
    std::size_t pictures_coming() const { return coming_.size(); }
    void picture_done(const std::string& full, bool ok);
    // Whether the picture, or the mask that comes with it, is still on its way.
    bool picture_coming(const std::string& full) const;

    std::string visible_texts() const;

    // From the page's script (velmora_page_event, velmora_page_text).
    void event(int kind, int value);
    void text(int kind, const char* utf8);

private:
    void frame();
    void follow_text_input();
    void keep_commits();  // retries a failed commit; sweeps in files written outside the saves
    void start_fetch(const std::string& full);
    kit::FrameLoop* loop_ = nullptr;
    kit::Window* window_ = nullptr;
    double last_ = 0;
    double retry_at_ = 0;
    double sweep_at_ = 0;
    double started_ = 0;
    bool keyboard_shown_ = false;
    std::set<std::string> coming_, failed_;
};

}  // namespace velmora
