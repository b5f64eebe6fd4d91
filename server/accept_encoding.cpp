#include "server/accept_encoding.hpp"

#include <cctype>
#include <cstdlib>
#include <string>

namespace velmora::server {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// qvalue = ( "0" [ "." 0*3DIGIT ] ) / ( "1" [ "." 0*3("0") ] ); anything else reads as 0.
double read_q(std::string_view text) {
    text = trim(text);
    if (text.empty() || text.size() > 5 || (text[0] != '0' && text[0] != '1')) return 0;
    if (text.size() > 1 && text[1] != '.') return 0;
    for (std::size_t i = 2; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
    double q = std::strtod(std::string(text).c_str(), nullptr);
    return q > 1 ? 0 : q;
}

}  // namespace

std::optional<double> listed_quality(std::string_view header, std::string_view coding) {
    const bool gzip = same_name(coding, "gzip");
    std::optional<double> found;
    while (!header.empty()) {
        auto comma = header.find(',');
        std::string_view entry = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        auto semi = entry.find(';');
        std::string_view name = trim(entry.substr(0, semi));
        if (!same_name(name, coding) && !(gzip && same_name(name, "x-gzip"))) continue;
        double q = 1;
        for (std::string_view params = semi == std::string_view::npos ? std::string_view{}
                                                                      : entry.substr(semi + 1);
             !params.empty();) {
            auto next = params.find(';');
            std::string_view param = trim(params.substr(0, next));
            params = next == std::string_view::npos ? std::string_view{} : params.substr(next + 1);
            if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=')
                q = read_q(param.substr(2));
        }
        // Of repeated entries the most willing one counts.
        if (!found || q > *found) found = q;
    }
    return found;
}

double coding_quality(std::string_view header, std::string_view coding) {
    if (auto q = listed_quality(header, coding)) return *q;
    return listed_quality(header, "*").value_or(0);
}

}  // namespace velmora::server
