#include "platform/std_streams.hpp"

namespace velmora {

// POSIX streams carry bytes unchanged already.
void binary_standard_streams() {}

}  // namespace velmora
