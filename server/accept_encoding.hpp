// Reading an Accept-Encoding request header (RFC 9110, section 12.5.3): which content codings the
// client takes and how much it prefers each, by its q-values.
#pragma once

#include <optional>
#include <string_view>

namespace velmora::server {

// The q-value the header gives the coding by name (case-insensitive; "x-gzip" counts as "gzip"),
// or nullopt when the header does not name it. A q that cannot be read counts as 0, so a garbled
// entry never turns a coding on.
std::optional<double> listed_quality(std::string_view accept_encoding, std::string_view coding);

// The q-value that applies to the coding: its own entry, else that of "*", else 0.
double coding_quality(std::string_view accept_encoding, std::string_view coding);

}  // namespace velmora::server
