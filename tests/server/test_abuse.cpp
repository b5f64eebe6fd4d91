// Hostile clients: compressed-body bombs, bursts that race the throttles, spoofed proxy headers, slow
// clients and a stop in the middle of a burst. Each case is an attack that once worked.
#include <brotli/encode.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "server/compression.hpp"
#include "server/texts.hpp"
#include "server_fixture.hpp"

namespace velmora::server::testing {
namespace {

// A kibibyte figure of this process from /proc/self/status ("VmRSS", "VmHWM").
long status_kib(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Brotli of `size` bytes of one letter, fed in slices so that the bomb never exists inflated here.
std::string brotli_bomb(std::size_t size) {
    BrotliEncoderState* e = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
    BrotliEncoderSetParameter(e, BROTLI_PARAM_QUALITY, 5);
    BrotliEncoderSetParameter(e, BROTLI_PARAM_LGWIN, 24);
    const std::string slice(1 << 20, 'a');
    std::string out;
    std::vector<uint8_t> buf(1 << 16);
    for (std::size_t done = 0;;) {
        bool last = done >= size;
        std::size_t in = last ? 0 : slice.size();
        const uint8_t* next_in = reinterpret_cast<const uint8_t*>(slice.data());
        do {
            std::size_t avail = buf.size();
            uint8_t* next_out = buf.data();
            BrotliEncoderCompressStream(e, last ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS, &in, &next_in, &avail,
                                        &next_out, nullptr);
            out.append(reinterpret_cast<char*>(buf.data()), buf.size() - avail);
        } while (in > 0 || BrotliEncoderHasMoreOutput(e) || (last && !BrotliEncoderIsFinished(e)));
        if (last) break;
        done += slice.size();
    }
    BrotliEncoderDestroyInstance(e);
    return out;
}

class Abuse : public ServerTest {};

TEST_P(Abuse, CompressedRequestBodiesAreRefusedUnread) {
    const std::string br = brotli_bomb(256u << 20);
    const std::string gz = gzip(std::string(60u << 20, '{'), 9);
    ASSERT_LT(br.size(), 1024u);
    ASSERT_LT(gz.size(), HttpServer::MAX_BODY);
    s().get("/healthz");
    // The peak resident size is measured from here on.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long idle = status_kib("VmRSS");
    struct Case {
        const char* path;
        const char* encoding;
        const std::string* body;
    };
    const Case cases[] = {{"/account/register", "br", &br},   {"/account/login", "gzip", &gz},
                          {"/action", "deflate", &gz},        {"/account/register", "identity, br", &br},
                          {"/account/register", "GZIP", &gz}};
    std::vector<std::thread> threads;
    std::vector<std::optional<httplib::Response>> results(std::size(cases) * 2);
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            const Case& k = cases[i % std::size(cases)];
            auto c = s().client();
            if (auto r = c.Post(k.path, {{"Content-Encoding", k.encoding}}, *k.body, "application/json")) results[i] = *r;
        });
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& r = results[i];
        ASSERT_TRUE(r) << cases[i % std::size(cases)].encoding;
        EXPECT_EQ(r->status, 415);
        json body = json::parse(r->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << r->body;
        EXPECT_FALSE(is_true(body["ok"]));
        EXPECT_EQ(as_text(body["message"]), text::BAD_BODY);
    }
    const long peak = status_kib("VmHWM");
    EXPECT_LT(peak - idle, 8 * 1024) << "idle " << idle << " KiB, peak " << peak << " KiB";
    // An uncompressed body is still welcome, and no account came of the bombs.
    json form = json::object();
    form["handle"] = "after_bombs";
    form["password"] = "correct-horse";
    auto plain = s().client().Post("/account/register", {{"Content-Encoding", "identity"}}, form.dump(), "application/json");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
    EXPECT_EQ(s().sql("SELECT COUNT(*) FROM accounts").int64(0, 0), 1);
}

VELMORA_BACKENDS(Abuse);

}  // namespace
}  // namespace velmora::server::testing
