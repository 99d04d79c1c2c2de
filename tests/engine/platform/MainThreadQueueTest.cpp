/*
 * Checks that functions posted to MainThreadQueue run once, in order, on the thread that drains
 * it. The queue is one process-wide instance, so the tests that count or order functions clear it
 * first, and those that ask about the engine thread first set it to the current one.
 */
#include "engine/platform/MainThreadQueue.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace engine;

TEST(MainThreadQueueTest, EveryFunctionFromEightThreadsRunsOnceOnTheEngineThread) {
    MainThreadQueue& queue = MainThreadQueue::instance();
    queue.clear();
    queue.setEngineThread(std::this_thread::get_id());

    constexpr int threads = 8;
    constexpr int perThread = 2000;
    std::vector<std::atomic<int>> runs(std::size_t{threads} * perThread);
    std::atomic<int> offThread{0};
    std::atomic<int> finishedPosters{0};

    std::vector<std::thread> posters;
    posters.reserve(threads);
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // The slot is worked out at posting time and kept by value, since i has moved on
                // when the function runs: thread 2 with i = 5 owns slot 4005.
                queue.post([&, slot = t * perThread + i] {
                    runs[slot].fetch_add(1);
                    if (!MainThreadQueue::instance().isEngineThread()) {
                        offThread.fetch_add(1);
                    }
                });
            }
            finishedPosters.fetch_add(1);
        });
    }
    // Drain while the posters are still posting, as frames would.
    while (finishedPosters.load() < threads) {
        queue.runPending();
    }
    for (auto& poster : posters) {
        poster.join();
    }
    // The last poster may finish after the loop's final drain, so whatever it left is run here,
    // once no thread can post any more.
    queue.runPending();

    for (std::size_t slot = 0; slot < runs.size(); ++slot) {
        ASSERT_EQ(runs[slot].load(), 1) << "function " << slot;
    }
    EXPECT_EQ(offThread.load(), 0);
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(MainThreadQueueTest, FunctionsPostedWhileRunningWaitForTheNextRun) {
    MainThreadQueue& queue = MainThreadQueue::instance();
    queue.clear();
    std::vector<int> order;
    queue.post([&] {
        order.push_back(1);
        queue.post([&] { order.push_back(3); });
    });
    queue.post([&] { order.push_back(2); });
    // This run takes only the two functions already queued. The one posted by the first waits, so
    // a function that posts itself again cannot keep one run going forever.
    queue.runPending();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    queue.runPending();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainThreadQueueTest, OtherThreadsAreNotTheEngineThread) {
    MainThreadQueue& queue = MainThreadQueue::instance();
    queue.setEngineThread(std::this_thread::get_id());
    bool elsewhere = true;
    std::thread([&] { elsewhere = queue.isEngineThread(); }).join();
    EXPECT_FALSE(elsewhere);
    EXPECT_TRUE(queue.isEngineThread());
}
