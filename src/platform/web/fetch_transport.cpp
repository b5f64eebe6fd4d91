#include "platform/web/fetch_transport.hpp"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace velmora {

struct FetchTransport::Exchange {
    HttpRequest request;
    Done done;
    // The header names and values as the fetch API wants them: pairs, ended by a null.
    std::vector<std::string> header_text;
    std::vector<const char*> headers;
    emscripten_fetch_t* fetch = nullptr;
    bool finished = false;
    HttpResponse response;
};

namespace {

void finish(emscripten_fetch_t* fetch) {
    auto* x = static_cast<FetchTransport::Exchange*>(fetch->userData);
    // Status 0 is the browser's word for no answer: refused, unreachable, timed out, blocked.
    if (fetch->status == 0) {
        x->response.outcome = HttpResponse::Outcome::no_response;
    } else {
        x->response.outcome = HttpResponse::Outcome::answered;
        x->response.status = fetch->status;
        if (fetch->data && fetch->numBytes > 0)
            x->response.body.assign(fetch->data, std::size_t(fetch->numBytes));
    }
    x->finished = true;
    emscripten_fetch_close(fetch);
    x->fetch = nullptr;
}

// "Name: value" into the two halves the fetch API takes; false for a line that is no header.
bool split_header(const std::string& line, std::string& name, std::string& value) {
    const auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    name = line.substr(0, colon);
    std::size_t start = colon + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    value = line.substr(start);
    return true;
}

}  // namespace

FetchTransport::FetchTransport() = default;

FetchTransport::~FetchTransport() {
    // An exchange still under way must not call back into freed memory.
    for (auto& x : exchanges_)
        if (x->fetch) emscripten_fetch_close(x->fetch);
}

void FetchTransport::send(HttpRequest request, Done done) {
    auto x = std::make_unique<Exchange>();
    x->request = std::move(request);
    x->done = std::move(done);
    const bool scheme_ok = x->request.url.rfind("https://", 0) == 0 ||
                           x->request.url.rfind("http://", 0) == 0 || x->request.url.rfind("/", 0) == 0;
    if (!scheme_ok || (x->request.method != "GET" && x->request.method != "POST")) {
        // Only the game server's own kinds of address and method; handed back at the next poll.
        x->response.outcome = HttpResponse::Outcome::not_started;
        x->finished = true;
        exchanges_.push_back(std::move(x));
        return;
    }
    for (const std::string& line : x->request.headers) {
        std::string name, value;
        if (!split_header(line, name, value)) continue;
        x->header_text.push_back(std::move(name));
        x->header_text.push_back(std::move(value));
    }
    for (const std::string& t : x->header_text) x->headers.push_back(t.c_str());
    x->headers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, x->request.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
    attr.timeoutMSecs = x->request.timeout_ms > 0 ? static_cast<unsigned long>(x->request.timeout_ms) : 0;
    attr.requestHeaders = x->headers.data();
    if (x->request.method != "GET") {
        attr.requestData = x->request.body.data();
        attr.requestDataSize = x->request.body.size();
    }
    attr.userData = x.get();
    attr.onsuccess = finish;
    attr.onerror = finish;
    Exchange* raw = x.get();
    exchanges_.push_back(std::move(x));
    raw->fetch = emscripten_fetch(&attr, raw->request.url.c_str());
    if (!raw->fetch && !raw->finished) {
        raw->response.outcome = HttpResponse::Outcome::not_started;
        raw->finished = true;
    }
}

void FetchTransport::poll() {
    // The finished ones leave the list before their continuations run: a continuation may send.
    std::vector<std::unique_ptr<Exchange>> ready;
    auto split = std::stable_partition(exchanges_.begin(), exchanges_.end(),
                                       [](const auto& x) { return !x->finished; });
    std::move(split, exchanges_.end(), std::back_inserter(ready));
    exchanges_.erase(split, exchanges_.end());
    for (auto& x : ready)
        if (x->done) x->done(x->response);
}

std::size_t FetchTransport::in_flight() const {
    return exchanges_.size();
}

}  // namespace velmora
