#include "kit/assert.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kit {

namespace {

void abort_with(const char* message, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: %s\n", file, line, message);
    std::fflush(stderr);
    std::abort();
}

std::atomic<AssertHook> current{abort_with};

}  // namespace

AssertHook set_assert_hook(AssertHook hook) { return current.exchange(hook ? hook : abort_with); }

void assert_failed(const char* message, const char* file, int line) { current.load()(message, file, line); }

}  // namespace kit
