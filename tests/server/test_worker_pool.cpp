// The pool behind the HTTP layer: every job posted before a join runs, in order, never more at once
// than the pool has threads; a job posted too late is dropped without running.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "server/worker_pool.hpp"

namespace velmora::server {
namespace {

TEST(ServerWorkerPool, OneThreadRunsEveryJobInTheOrderPosted) {
    std::vector<int> order;
    {
        WorkerPool pool(1);
        for (int i = 0; i < 1000; ++i) pool.post([&order, i] { order.push_back(i); });
        pool.join();
    }
    ASSERT_EQ(order.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(ServerWorkerPool, NoMoreJobsRunAtOnceThanThreadsAndAllOfThemRun) {
    std::atomic<int> running{0}, most{0}, done{0};
    WorkerPool pool(4);
    // Posted from several threads at once, as the I/O threads do.
    std::vector<std::thread> posters;
    for (int p = 0; p < 3; ++p)
        posters.emplace_back([&] {
            for (int i = 0; i < 100; ++i)
                pool.post([&] {
                    int now = ++running;
                    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    --running;
                    ++done;
                });
        });
    for (auto& t : posters) t.join();
    pool.join();
    EXPECT_EQ(done.load(), 300);
    EXPECT_LE(most.load(), 4);
    EXPECT_GE(most.load(), 1);
}

TEST(ServerWorkerPool, AJobPostedAfterTheJoinIsDroppedWithWhatItHolds) {
    auto held = std::make_shared<int>(0);
    bool ran = false;
    {
        WorkerPool pool(2);
        pool.join();
        pool.post([held, &ran] { ran = true; });
        EXPECT_EQ(held.use_count(), 2);
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(held.use_count(), 1);
}

}  // namespace
}  // namespace velmora::server
