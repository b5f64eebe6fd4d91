// The standard streams as plain bytes: what a tool writes is what a script on any platform reads,
// with no line-end translation and no end-of-file character in the middle of its input.
#pragma once

namespace velmora {

// Call once at the start of main, before anything is read or written.
void binary_standard_streams();

}  // namespace velmora
