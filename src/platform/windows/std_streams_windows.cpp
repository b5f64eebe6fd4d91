#include "platform/std_streams.hpp"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace velmora {

// The C runtime opens the standard streams in text mode, which writes "\r\n" for every "\n" and
// ends input at a Ctrl-Z byte; velmora-cli's output must be byte for byte Linux's.
void binary_standard_streams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace velmora
