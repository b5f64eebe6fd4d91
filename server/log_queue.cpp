#include "server/log_queue.hpp"

#include <chrono>
#include <vector>

namespace velmora::server {

std::string log_safe(const std::string& s, std::size_t limit) {
    std::string out;
    for (char c : s.substr(0, limit)) {
        auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    if (s.size() > limit) out += "...";
    return out;
}

LogQueue::LogQueue(std::FILE* out, std::size_t budget_bytes) : budget_(budget_bytes), state_(std::make_shared<State>()) {
    state_->out = out;
    thread_ = std::thread(run, state_);
}

LogQueue::~LogQueue() {
    flush();
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    bool finished = false;
    {
        std::unique_lock lock(state_->mutex);
        finished = state_->written.wait_for(lock, std::chrono::milliseconds(500), [this] { return state_->finished; });
    }
    // A thread stuck in a write to a reader that never reads cannot be joined; it holds the state
    // and ends whenever that write returns (or with the process).
    if (finished) thread_.join();
    else thread_.detach();
}

bool LogQueue::write(std::string line) {
    if (line.empty() || line.back() != '\n') line += '\n';
    {
        std::lock_guard lock(state_->mutex);
        if (state_->bytes + line.size() > budget_) {
            ++state_->dropped;
            return false;
        }
        state_->bytes += line.size();
        state_->lines.push_back(std::move(line));
        ++state_->queued;
    }
    state_->wake.notify_one();
    return true;
}

std::uint64_t LogQueue::dropped() const {
    std::lock_guard lock(state_->mutex);
    return state_->dropped;
}

bool LogQueue::flush(int ms) {
    std::unique_lock lock(state_->mutex);
    const std::uint64_t target = state_->queued;
    return state_->written.wait_for(lock, std::chrono::milliseconds(ms), [&] { return state_->done >= target || state_->finished; }) &&
           state_->done >= target;
}

void LogQueue::replace(std::FILE* next, bool close_old) {
    {
        std::lock_guard lock(state_->mutex);
        // A replacement not yet taken up is itself replaced; it never received a line.
        if (state_->next && state_->close_old && state_->next != next) std::fclose(state_->next);
        state_->next = next;
        state_->switch_at = state_->queued;
        state_->close_old = close_old;
    }
    state_->wake.notify_one();
}

void LogQueue::run(std::shared_ptr<State> s) {
    std::vector<std::string> batch;
    std::unique_lock lock(s->mutex);
    for (;;) {
        s->wake.wait(lock, [&] { return !s->lines.empty() || s->stopping || (s->next && s->done >= s->switch_at); });
        if (s->next && s->done >= s->switch_at) {
            std::FILE* old = s->out;
            s->out = s->next;
            s->next = nullptr;
            if (s->close_old && old) std::fclose(old);
        }
        if (s->lines.empty()) {
            if (s->stopping) break;
            continue;
        }
        // Lines meant for the old file are written before the switch; the rest after it.
        std::size_t take = s->lines.size();
        if (s->next) take = static_cast<std::size_t>(std::min<std::uint64_t>(take, s->switch_at - s->done));
        batch.clear();
        for (std::size_t i = 0; i < take; ++i) {
            s->bytes -= s->lines.front().size();
            batch.push_back(std::move(s->lines.front()));
            s->lines.pop_front();
        }
        std::FILE* out = s->out;
        lock.unlock();
        // Outside the lock: this is where a stalled reader holds the thread, and only the thread.
        if (out) {
            for (const std::string& line : batch) std::fwrite(line.data(), 1, line.size(), out);
            std::fflush(out);
        }
        lock.lock();
        s->done += batch.size();
        s->written.notify_all();
    }
    s->finished = true;
    s->written.notify_all();
}

}  // namespace velmora::server
