#include "server/compression.hpp"

#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

#include "server/accept_encoding.hpp"

namespace velmora::server {

namespace {

// One compressor per thread and format, reset between uses: setting one up allocates and clears
// a quarter of a megabyte, which would otherwise cost more than compressing a state.
class Deflater {
public:
    Deflater(int level, int window_bits) {
        if (deflateInit2(&z_, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("zlib: deflateInit2 failed");
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::string run(const std::string& text) {
        deflateReset(&z_);
        std::string out(deflateBound(&z_, static_cast<uLong>(text.size())), '\0');
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        z_.avail_in = static_cast<uInt>(text.size());
        z_.next_out = reinterpret_cast<Bytef*>(out.data());
        z_.avail_out = static_cast<uInt>(out.size());
        int rc = deflate(&z_, Z_FINISH);
        if (rc != Z_STREAM_END) throw std::runtime_error("zlib: deflate failed");
        out.resize(z_.total_out);
        return out;
    }

private:
    z_stream z_{};
};

// window bits 15 + 16 writes a gzip header; + 32 on reading accepts gzip and zlib alike.
std::string deflate_with(const std::string& text, int level, int window_bits) {
    if (window_bits == 15 + 16 && level == 1) {
        thread_local Deflater gzip1(1, 15 + 16);
        return gzip1.run(text);
    }
    if (window_bits == 15 && level == 1) {
        thread_local Deflater zlib1(1, 15);
        return zlib1.run(text);
    }
    Deflater once(level, window_bits);
    return once.run(text);
}

std::string inflate_any(const std::string& data) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK) throw std::runtime_error("zlib: inflateInit2 failed");
    std::string out;
    char buf[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            throw std::runtime_error("zlib: damaged stream");
        }
        out.append(buf, sizeof buf - z.avail_out);
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            throw std::runtime_error("zlib: truncated stream");
        }
    }
    inflateEnd(&z);
    return out;
}

}  // namespace

std::string gzip(const std::string& text, int level) { return deflate_with(text, level, 15 + 16); }
std::string gunzip(const std::string& data) { return inflate_any(data); }
std::string pack(const std::string& text) { return deflate_with(text, 1, 15 + 16); }
std::string unpack(const std::string& data) { return inflate_any(data); }

bool accepts_gzip(const std::string& accept_encoding) { return coding_quality(accept_encoding, "gzip") > 0; }

}  // namespace velmora::server
