// sd-bus rather than libdbus: sd-bus is already on every machine the server runs on, its calls
// are one line with a type signature where libdbus needs a hand-built message, and its user-bus
// lookup follows the freedesktop rules (DBUS_SESSION_BUS_ADDRESS, then $XDG_RUNTIME_DIR/bus).
#include "platform/dbus_notifier.hpp"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>

namespace velmora {

namespace {

constexpr const char* SERVICE = "org.freedesktop.Notifications";
constexpr const char* PATH = "/org/freedesktop/Notifications";
constexpr const char* INTERFACE = "org.freedesktop.Notifications";
// -1 leaves how long a notice stays to the notification service's own default.
constexpr std::int32_t SERVER_DEFAULT_TIMEOUT = -1;

}  // namespace

// What a reply must know: whose call it was and which tag to remember its id under.
struct DbusNotifier::Call {
    DbusNotifier* owner;
    std::string tag;
};

DbusNotifier::DbusNotifier(NotifierIdentity identity) : identity_(std::move(identity)) {
    if (sd_bus_open_user(&bus_) < 0) bus_ = nullptr;
}

DbusNotifier::DbusNotifier(NotifierIdentity identity, const std::string& address) : identity_(std::move(identity)) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return;
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return;
    }
    bus_ = bus;
}

DbusNotifier::~DbusNotifier() {
    // Pending calls hold a Call each: closing the bus drops their slots without running them.
    if (bus_) sd_bus_flush_close_unref(bus_);
}

bool DbusNotifier::notify(const Notice& notice) {
    if (!bus_) return false;
    unsigned replaces = 0;
    if (auto it = shown_.find(notice.tag); it != shown_.end()) replaces = it->second;

    sd_bus_message* m = nullptr;
    auto fail = [&m] {
        sd_bus_message_unref(m);
        return false;
    };
    if (sd_bus_message_new_method_call(bus_, &m, SERVICE, PATH, INTERFACE, "Notify") < 0) return fail();
    // Notify(app_name s, replaces_id u, app_icon s, summary s, body s, actions as, hints a{sv}, expire_timeout i)
    if (sd_bus_message_append(m, "susss", identity_.app_name.c_str(), replaces, identity_.desktop_entry.c_str(),
                              notice.title.c_str(), notice.body.c_str()) < 0)
        return fail();
    if (sd_bus_message_append(m, "as", 0) < 0) return fail();
    if (sd_bus_message_open_container(m, 'a', "{sv}") < 0) return fail();
    if (!identity_.desktop_entry.empty() &&
        sd_bus_message_append(m, "{sv}", "desktop-entry", "s", identity_.desktop_entry.c_str()) < 0)
        return fail();
    if (sd_bus_message_close_container(m) < 0) return fail();
    if (sd_bus_message_append(m, "i", SERVER_DEFAULT_TIMEOUT) < 0) return fail();

    // Runs from update() when the answer comes. An error (no notification service, a refusal) only
    // means the notice was not shown.
    auto on_reply = [](sd_bus_message* reply, void* data, sd_bus_error*) -> int {
        auto* call = static_cast<Call*>(data);
        --call->owner->waiting_;
        std::uint32_t id = 0;
        if (!sd_bus_message_is_method_error(reply, nullptr) && sd_bus_message_read(reply, "u", &id) >= 0 && id != 0)
            call->owner->shown_[call->tag] = id;
        return 0;
    };
    auto call = std::make_unique<Call>(Call{this, notice.tag});
    sd_bus_slot* slot = nullptr;
    if (sd_bus_call_async(bus_, &slot, m, on_reply, call.get(), 0) < 0) return fail();
    sd_bus_message_unref(m);
    // The slot owns the Call from here: it is freed when the reply has run or the bus goes.
    sd_bus_slot_set_destroy_callback(slot, [](void* p) { delete static_cast<Call*>(p); });
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_unref(slot);
    call.release();
    ++waiting_;
    return true;
}

void DbusNotifier::update() {
    if (!bus_) return;
    // Each round handles one message; stop at the first with nothing to do, never waiting.
    for (int r = 1; r > 0;) r = sd_bus_process(bus_, nullptr);
}

std::unique_ptr<Notifier> desktop_notifier(NotifierIdentity identity) {
    return std::make_unique<DbusNotifier>(std::move(identity));
}

}  // namespace velmora
