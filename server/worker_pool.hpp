// The bounded pool of threads that do the service's work (database, password hashing) for the HTTP
// layer. Jobs run in the order they come. A job goes straight to an idle worker, the one idle most
// recently first (its stack and caches are still warm), so each job costs at most one wake-up and a
// light load keeps to a few threads; a worker that finishes takes the next queued job without
// sleeping. It owns its threads.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <thread>
#include <vector>

namespace velmora::server {

class WorkerPool {
public:
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> job);
    // Runs every job posted so far, then ends the threads; what is posted later is never run.
    void join();

private:
    // A condition variable of its own, not a semaphore: libstdc++'s semaphores spin on
    // sched_yield before they sleep, which costs more CPU than the wake-up they save.
    struct Worker {
        std::condition_variable wake;
        std::function<void()> job;  // handed over by post() with the wake-up
    };
    void run(Worker& me);

    std::mutex mutex_;  // guards the three below and every worker's `job`
    std::deque<std::function<void()>> queue_;
    std::vector<Worker*> idle_;  // the most recently idle last
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::thread> threads_;
};

}  // namespace velmora::server
