// Extra response headers a part of the server adds to a reply, in order; a name given twice is
// set twice, the later value winning.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmora::server {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

}  // namespace velmora::server
