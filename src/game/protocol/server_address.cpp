// Parsed by hand rather than by curl's URL parser: the same check runs in the browser build, where
// the game has no curl, and it must refuse more than a URL parser does (user info, paths, plain HTTP).
#include "game/protocol/server_address.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "game/protocol/text.hpp"

namespace velmora::protocol {
namespace {

const char* const EMPTY = "请填写服务器地址";
const char* const NO_SCHEME = "服务器地址需以 https:// 开头";
const char* const PLAIN_HTTP = "只有本机服务器可以使用 http://，其他服务器请用 https://";
const char* const USER_INFO = "服务器地址里不能包含用户名或密码";
const char* const PATH = "服务器地址只需写到主机和端口，不要带路径";
const char* const BAD_HOST = "服务器地址的主机名无效";
const char* const BAD_PORT = "端口需是 1 到 65535 之间的数字";

ServerAddress refused(const char* why) { return ServerAddress{"", why, false}; }

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool all_of(std::string_view s, int (*test)(int)) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [test](unsigned char c) { return test(c) != 0; });
}

std::vector<std::string_view> split(std::string_view s, char by) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        const std::size_t next = s.find(by, at);
        parts.push_back(s.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) return parts;
        at = next + 1;
    }
}

// Four decimal parts of 0 to 255 without leading zeros (which some resolvers read as octal). The
// first part is given back, for the loopback test.
bool dotted_quad(std::string_view s, int* first = nullptr) {
    const auto parts = split(s, '.');
    if (parts.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto p = parts[i];
        if (!all_of(p, isdigit) || p.size() > 3 || (p.size() > 1 && p[0] == '0')) return false;
        const int v = std::stoi(std::string(p));
        if (v > 255) return false;
        if (i == 0 && first) *first = v;
    }
    return true;
}

// An IPv6 literal (without its brackets) as its eight groups; false when it is not one. Zone ids are
// refused: they name an interface of one machine, never a server to share.
bool ipv6_groups(std::string_view s, std::vector<std::uint32_t>& out) {
    auto groups = [](std::string_view part, std::vector<std::uint32_t>& g, bool tail_may_be_ipv4) {
        if (part.empty()) return true;
        const auto pieces = split(part, ':');
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const auto p = pieces[i];
            if (tail_may_be_ipv4 && i + 1 == pieces.size() && p.find('.') != std::string_view::npos) {
                if (!dotted_quad(p)) return false;
                g.push_back(0xFFFFFFFFu);  // stands for two groups that are never all zero
                g.push_back(0xFFFFFFFFu);
                continue;
            }
            if (!all_of(p, isxdigit) || p.size() > 4) return false;
            g.push_back(static_cast<std::uint32_t>(std::stoul(std::string(p), nullptr, 16)));
        }
        return true;
    };
    const std::size_t gap = s.find("::");
    std::vector<std::uint32_t> head, tail;
    if (gap == std::string_view::npos) {
        if (!groups(s, head, true) || head.size() != 8) return false;
        out = head;
        return true;
    }
    if (s.find("::", gap + 1) != std::string_view::npos) return false;
    const auto left = s.substr(0, gap), right = s.substr(gap + 2);
    if (!groups(left, head, false) || !groups(right, tail, true) || head.size() + tail.size() > 7) return false;
    out = head;
    out.resize(8 - tail.size(), 0);
    out.insert(out.end(), tail.begin(), tail.end());
    return true;
}

bool hostname(std::string_view s) {
    if (s.size() > 253) return false;
    for (const auto label : split(s, '.')) {
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        if (!std::all_of(label.begin(), label.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; }))
            return false;
    }
    // A name of digits and dots only that is no address ("300.1.1.1", "127.1") would be read by
    // resolvers as a number; it names no server.
    return !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) || c == '.'; });
}

}  // namespace

ServerAddress check_server_address(std::string_view typed) {
    const std::string text = trim_text(typed);
    if (text.empty()) return refused(EMPTY);

    const std::size_t mark = text.find("://");
    if (mark == std::string::npos) return refused(NO_SCHEME);
    const std::string scheme = lower(std::string_view(text).substr(0, mark));
    if (scheme != "https" && scheme != "http") return refused(NO_SCHEME);
    const std::string_view rest = std::string_view(text).substr(mark + 3);

    const std::size_t end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);
    const std::string_view after = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (authority.find('@') != std::string_view::npos) return refused(USER_INFO);
    if (!after.empty() && after != "/") return refused(PATH);

    std::string_view host = authority, port;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return refused(BAD_HOST);
        host = authority.substr(0, close + 1);
        const std::string_view tail = authority.substr(close + 1);
        if (!tail.empty() && tail.front() != ':') return refused(BAD_HOST);
        if (!tail.empty()) port = tail.substr(1);
        if (!tail.empty() && port.empty()) return refused(BAD_PORT);
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty()) return refused(BAD_PORT);
    }
    if (host.empty()) return refused(BAD_HOST);

    bool loopback = false;
    const std::string name = lower(host);
    if (name.front() == '[') {
        std::vector<std::uint32_t> g;
        if (!ipv6_groups(std::string_view(name).substr(1, name.size() - 2), g)) return refused(BAD_HOST);
        loopback = std::all_of(g.begin(), g.begin() + 7, [](std::uint32_t v) { return v == 0; }) && g[7] == 1;
    } else if (int first = -1; dotted_quad(name, &first)) {
        loopback = first == 127;
    } else if (name == "localhost") {
        loopback = true;
    } else if (!hostname(name)) {
        return refused(BAD_HOST);
    }

    long number = 0;
    if (!port.empty()) {
        if (!all_of(port, isdigit) || port.size() > 5) return refused(BAD_PORT);
        number = std::stol(std::string(port));
        if (number < 1 || number > 65535) return refused(BAD_PORT);
    }
    if (scheme == "http" && !loopback) return refused(PLAIN_HTTP);

    std::string url = scheme + "://" + name;
    const long standard = scheme == "https" ? 443 : 80;
    if (!port.empty() && number != standard) url += ":" + std::to_string(number);
    return ServerAddress{url, "", loopback};
}

}  // namespace velmora::protocol
