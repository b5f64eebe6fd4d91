#include "platform/commit_queue.hpp"

#include <utility>

namespace velmora {

void CommitQueue::request() {
    if (running_) {
        again_ = true;
        return;
    }
    running_ = true;
    start_();
}

void CommitQueue::finished(std::error_code why) {
    running_ = false;
    last_ = why;
    if (why) {
        news_ = news_ || !failing_;
        failing_ = true;
    } else {
        ++stored_;
        if (failing_) news_ = true;
        failing_ = false;
    }
    if (std::exchange(again_, false)) request();
}

bool CommitQueue::take_news() {
    return std::exchange(news_, false);
}

}  // namespace velmora
