// The freedesktop notification service (org.freedesktop.Notifications) reached over D-Bus with
// sd-bus. Calls are asynchronous: a notification daemon that is slow to start, or hangs, must not
// stall a frame, so replies are taken in by update() from the frame loop.
#pragma once

#include <map>
#include <string>

#include "platform/notifier.hpp"

struct sd_bus;

namespace velmora {

class DbusNotifier final : public Notifier {
public:
    // The user's session bus (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus).
    explicit DbusNotifier(NotifierIdentity identity);
    // A given bus address, for a private bus.
    DbusNotifier(NotifierIdentity identity, const std::string& address);
    ~DbusNotifier() override;
    DbusNotifier(const DbusNotifier&) = delete;
    DbusNotifier& operator=(const DbusNotifier&) = delete;

    bool notify(const Notice& notice) override;
    void update() override;

    bool connected() const { return bus_ != nullptr; }
    // Calls sent whose answer has not come back yet.
    int waiting() const { return waiting_; }

private:
    struct Call;

    NotifierIdentity identity_;
    sd_bus* bus_ = nullptr;
    std::map<std::string, unsigned> shown_;  // tag -> id of the notification it is shown as
    int waiting_ = 0;
};

}  // namespace velmora
