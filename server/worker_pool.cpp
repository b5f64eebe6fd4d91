#include "server/worker_pool.hpp"

namespace velmora::server {

WorkerPool::WorkerPool(int threads) {
    for (int i = 0; i < threads; ++i) workers_.push_back(std::make_unique<Worker>());
    for (auto& w : workers_) threads_.emplace_back([this, me = w.get()] { run(*me); });
}

WorkerPool::~WorkerPool() { join(); }

void WorkerPool::post(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    if (idle_.empty()) {
        queue_.push_back(std::move(job));
        return;
    }
    Worker* w = idle_.back();
    idle_.pop_back();
    w->job = std::move(job);
    lock.unlock();
    w->wake.notify_one();
}

void WorkerPool::join() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        idle_.clear();
    }
    for (auto& w : workers_) w->wake.notify_one();
    for (auto& t : threads_) t.join();
    threads_.clear();
}

void WorkerPool::run(Worker& me) {
    std::unique_lock lock(mutex_);
    for (;;) {
        std::function<void()> job;
        if (me.job) {
            job = std::move(me.job);
            me.job = nullptr;
        } else if (!queue_.empty()) {
            job = std::move(queue_.front());
            queue_.pop_front();
        } else if (stopping_) {
            return;
        } else {
            idle_.push_back(&me);
            me.wake.wait(lock, [&] { return me.job || stopping_; });
            continue;
        }
        lock.unlock();
        job();
        job = nullptr;  // what the job holds goes before the next one starts
        lock.lock();
    }
}

}  // namespace velmora::server
