// The platforms without a freedesktop notification service: notices are not shown, and the game
// shows its own badges and toasts as everywhere.
#include "platform/notifier.hpp"

namespace velmora {
namespace {

struct SilentNotifier final : Notifier {
    bool notify(const Notice&) override { return false; }
    void update() override {}
};

}  // namespace

std::unique_ptr<Notifier> desktop_notifier(NotifierIdentity) { return std::make_unique<SilentNotifier>(); }

}  // namespace velmora
