// System notifications: what the game tells the player while its window is hidden or minimised
// (a craft finished, a reward to claim, a friend request). The game passes the desktop's notifier;
// tests pass a fake that keeps what it was asked to show.
#pragma once

#include <memory>
#include <string>

namespace velmora {

struct Notice {
    // Notices of one tag replace each other, so five crafts finishing leave one notification, not five.
    std::string tag;
    std::string title;
    std::string body;
};

struct Notifier {
    virtual ~Notifier() = default;
    // Hands the notice to the system without waiting for it. False when it cannot be shown at all
    // (no notification service, no session bus): the game then just goes on.
    virtual bool notify(const Notice& notice) = 0;
    // Once a frame: takes in the system's answers. Never blocks.
    virtual void update() = 0;
};

// What identifies the game to the notification service.
struct NotifierIdentity {
    std::string app_name;       // shown by the notification, as the player knows the game
    std::string desktop_entry;  // the .desktop file's name without ".desktop", for the icon and settings
};

// The freedesktop notification service over the user's session bus on Linux; one that shows
// nothing on the platforms without it.
std::unique_ptr<Notifier> desktop_notifier(NotifierIdentity identity);

}  // namespace velmora
