// The body of every reply the server writes: either the reply's own text (an API reply) or a file's
// bytes shared by all the replies that send that file at once. A web build's wasm and data are
// megabytes, and thousands of players loading the game together must not each hold a copy.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace velmora::server {

struct SharedBody {
    struct value_type {
        std::string text;
        std::shared_ptr<const std::string> shared;  // when set, sent instead of `text`
        const std::string& bytes() const { return shared ? *shared : text; }
    };

    static std::uint64_t size(const value_type& v) { return v.bytes().size(); }

    // Beast's BodyWriter: the whole body as one buffer.
    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;

        template <bool isRequest, class Fields>
        explicit writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& body)
            : body_(body) {}

        void init(boost::system::error_code& ec) { ec = {}; }

        boost::optional<std::pair<const_buffers_type, bool>> get(boost::system::error_code& ec) {
            ec = {};
            const std::string& bytes = body_.bytes();
            return {{const_buffers_type{bytes.data(), bytes.size()}, false}};
        }

    private:
        const value_type& body_;
    };
};

}  // namespace velmora::server
