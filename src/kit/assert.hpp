// Misuse of our own interfaces, loud in development builds: VELMORA_ASSERT(condition, message)
// reports a broken promise of the caller (a builder given no parent, a button kind that does not
// exist) with a message that names the call and says what to do instead. Release builds compile
// the check away and keep their quiet fallback, so a player never sees a crash for our mistake.
#pragma once

namespace kit {

// What a failed check calls: the message and where the check stands in the source. The default
// prints both on standard error and aborts; tests install their own to see the message.
using AssertHook = void (*)(const char* message, const char* file, int line);
// Installs `hook` (null restores the default) and returns the one it replaces.
AssertHook set_assert_hook(AssertHook hook);
void assert_failed(const char* message, const char* file, int line);

}  // namespace kit

#if VELMORA_DEV_BUILD
#define VELMORA_ASSERT(condition, message) \
    ((condition) ? static_cast<void>(0) : ::kit::assert_failed(message, __FILE__, __LINE__))
#else
#define VELMORA_ASSERT(condition, message) static_cast<void>(0)
#endif
