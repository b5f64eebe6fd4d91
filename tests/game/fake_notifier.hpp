// A notifier that shows nothing and keeps every notice it was given, for tests of what notifies.
#pragma once

#include <vector>

#include "platform/notifier.hpp"

namespace velmora::testing {

class FakeNotifier final : public Notifier {
public:
    bool available = true;       // false: as on a desktop without a notification service
    std::vector<Notice> shown;   // the notices accepted, in order
    int updates = 0;

    bool notify(const Notice& notice) override {
        if (!available) return false;
        shown.push_back(notice);
        return true;
    }
    void update() override { ++updates; }
};

}  // namespace velmora::testing
