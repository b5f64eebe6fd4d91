// The browser's transport: each exchange goes through the browser's fetch machinery (emscripten's
// fetch API), which calls back on the page's one thread; finished exchanges wait here until the
// frame loop's poll() hands them out, as the curl transport does.
#pragma once

#include <memory>
#include <vector>

#include "platform/transport.hpp"

namespace velmora {

class FetchTransport final : public Transport {
public:
    FetchTransport();
    ~FetchTransport() override;
    FetchTransport(const FetchTransport&) = delete;
    FetchTransport& operator=(const FetchTransport&) = delete;

    void send(HttpRequest request, Done done) override;
    void poll() override;
    std::size_t in_flight() const override;

    struct Exchange;

private:
    std::vector<std::unique_ptr<Exchange>> exchanges_;
};

}  // namespace velmora
