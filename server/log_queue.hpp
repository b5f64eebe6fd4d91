// The one way the server writes a log line (the access log, its own messages): lines go into a
// bounded queue that one thread of its own writes out. A reader that stalls (a pipe nobody reads, a
// hung disk) then stalls only that thread: when the queue is full, new lines are dropped and
// counted, never waited for. It owns the thread and the queued lines; the file is the caller's
// unless handed over with replace().
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace velmora::server {

// Text from a request as it may appear in a log line: control characters become '?', so that a
// crafted path or name cannot forge lines, and it is cut at `limit` bytes.
std::string log_safe(const std::string& s, std::size_t limit = 200);

class LogQueue {
public:
    // Bytes of lines waiting to be written at most (a few seconds of the busiest access log).
    static constexpr std::size_t DEFAULT_BUDGET = 4u << 20;

    explicit LogQueue(std::FILE* out, std::size_t budget_bytes = DEFAULT_BUDGET);
    // Writes what is queued, waiting at most a moment for a stalled reader; past that the lines
    // still queued are lost and the writing thread is left to end when its write returns.
    ~LogQueue();
    LogQueue(const LogQueue&) = delete;
    LogQueue& operator=(const LogQueue&) = delete;

    // Queues one line (a newline is added when missing); false when it was dropped.
    bool write(std::string line);
    // Lines dropped because the queue was full, since the start.
    std::uint64_t dropped() const;
    // Waits until every line queued so far is written, for at most `ms`; true when it was.
    bool flush(int ms = 2000);
    // From the next line on, writes go to `next` (the lines queued before still go to the old file).
    // With close_old the old file is closed once its last line is written: a reopened log file.
    void replace(std::FILE* next, bool close_old);

private:
    // Shared with the thread, which may outlive the queue when its write never returns.
    struct State {
        std::mutex mutex;
        std::condition_variable wake, written;
        std::deque<std::string> lines;
        std::size_t bytes = 0;
        std::uint64_t dropped = 0, queued = 0, done = 0;
        std::FILE* out = nullptr;
        std::FILE* next = nullptr;
        std::uint64_t switch_at = 0;  // lines before this number go to `out`, the rest to `next`
        bool close_old = false, stopping = false, finished = false;
    };
    static void run(std::shared_ptr<State> s);

    std::size_t budget_;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace velmora::server
