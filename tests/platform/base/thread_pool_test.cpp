// ThreadPool: every part runs exactly once whatever the part and thread counts, calls
// block until done, nested and concurrent calls complete, one thread runs inline.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/thread_pool.h"

namespace {

TEST(ThreadPoolTest, EveryPartRunsExactlyOnceForManySizes) {
    for (int threads : {1, 2, 3, 8}) {
        eng::ThreadPool pool(threads);
        EXPECT_EQ(pool.size(), threads);
        for (int parts : {0, 1, 2, 3, 7, 8, 9, 64, 1000}) {
            for (int round = 0; round < 20; ++round) {
                std::vector<std::atomic<int>> hits(size_t(std::max(parts, 1)));
                std::atomic<int> badCount{0};
                pool.ParallelFor(parts, [&](int part, int count) {
                    if (count != parts) badCount++;
                    hits[size_t(part)]++;
                });
                // Returned: everything is done, nothing runs twice.
                for (int p = 0; p < parts; ++p)
                    ASSERT_EQ(hits[size_t(p)].load(), 1) << threads << " threads, " << parts << " parts, part " << p;
                ASSERT_EQ(badCount.load(), 0);
            }
        }
    }
}

TEST(ThreadPoolTest, OneThreadRunsInlineInOrderAndManyThreadsShareTheWork) {
    eng::ThreadPool one(1);
    std::vector<int> order;
    const auto caller = std::this_thread::get_id();
    bool elsewhere = false;
    one.ParallelFor(5, [&](int part, int) {
        order.push_back(part);
        if (std::this_thread::get_id() != caller) elsewhere = true;
    });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(elsewhere);

    // With four threads and parts that wait for each other, all four must run at once.
    eng::ThreadPool four(4);
    std::atomic<int> arrived{0};
    std::atomic<bool> allMet{true};
    four.ParallelFor(4, [&](int, int) {
        arrived++;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (arrived.load() < 4)
            if (std::chrono::steady_clock::now() > deadline) {
                allMet = false;
                break;
            }
    });
    EXPECT_TRUE(allMet.load());
}

// A loop given a thread limit runs every part once on at most that many threads (the
// caller included); one thread runs it inline.
TEST(ThreadPoolTest, AThreadLimitCapsTheThreadsThatRunTheParts) {
    eng::ThreadPool pool(8);
    const auto caller = std::this_thread::get_id();
    for (int limit : {1, 2, 3, 8, 20}) {
        std::vector<std::atomic<int>> hits(200);
        std::mutex mu;
        std::vector<std::thread::id> threads;
        pool.ParallelFor(int(hits.size()), [&](int part, int) {
            hits[size_t(part)]++;
            {
                std::lock_guard<std::mutex> lock(mu);
                if (std::find(threads.begin(), threads.end(), std::this_thread::get_id()) == threads.end())
                    threads.push_back(std::this_thread::get_id());
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));  // time for every worker to join
        }, limit);
        for (size_t p = 0; p < hits.size(); ++p) ASSERT_EQ(hits[p].load(), 1) << "limit " << limit << ", part " << p;
        EXPECT_LE(int(threads.size()), std::min(limit, 8)) << "limit " << limit;
        if (limit == 1) {
            EXPECT_EQ(threads, std::vector<std::thread::id>{caller});
        }
    }
}

TEST(ThreadPoolTest, NestedAndConcurrentCallsComplete) {
    eng::ThreadPool pool(4);
    std::atomic<int> inner{0};
    pool.ParallelFor(6, [&](int, int) {
        pool.ParallelFor(5, [&](int, int) { inner++; });  // runs inline: the pool is busy
    });
    EXPECT_EQ(inner.load(), 30);

    std::atomic<long> sum{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) pool.ParallelFor(7, [&](int part, int) { sum += part; });
        });
    for (auto& t : callers) t.join();
    EXPECT_EQ(sum.load(), 3L * 200 * 21);
}

TEST(ThreadPoolTest, WorkersThatFellAsleepWakeForTheNextCall) {
    eng::ThreadPool pool(3);
    for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // past the spinning phase
        std::atomic<int> count{0};
        pool.ParallelFor(50, [&](int, int) { count++; });
        EXPECT_EQ(count.load(), 50);
    }
    EXPECT_GE(eng::ThreadPool::Shared().size(), 1);
    EXPECT_EQ(&eng::ThreadPool::Shared(), &eng::ThreadPool::Shared());
}

TEST(ThreadPoolTest, CgroupQuotasGiveWholeCpus) {
    struct Case { const char* cpuMax; int cpus; };
    for (const Case& c : {Case{"max 100000", 0}, Case{"200000 100000\n", 2}, Case{"150000 100000", 2},
                          Case{"50000 100000", 1}, Case{"", 0}, Case{"garbage", 0}, Case{"-1 100000", 0},
                          Case{"100000 0", 0}})
        EXPECT_EQ(eng::CpusFromCgroupCpuMax(c.cpuMax), c.cpus) << "\"" << c.cpuMax << "\"";
    EXPECT_EQ(eng::CpusFromCgroupQuota(-1, 100000), 0);  // cgroup v1: no limit
    EXPECT_EQ(eng::CpusFromCgroupQuota(400000, 100000), 4);
}

// A thread pinned to fewer CPUs gets that many workers, not the machine's count.
TEST(ThreadPoolTest, SizeFollowsTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    EXPECT_LE(eng::AvailableCpus(), CPU_COUNT(&all));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    const int pinned = eng::AvailableCpus();
    const int poolSize = eng::ThreadPool(0).size();
    ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
    EXPECT_EQ(pinned, 1);
    EXPECT_EQ(poolSize, 1);
}

// The ids of this process's threads.
std::vector<std::string> ThreadIds() {
    std::vector<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ids.push_back(task.path().filename());
    return ids;
}

// The threads of this process not in `others`: voluntary context switches by thread id,
// once none of them is running (false when some keep running).
bool SleepingThreads(const std::vector<std::string>& others, std::vector<std::pair<std::string, long>>& out) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        out.clear();
        bool running = false;
        for (const std::string& tid : ThreadIds()) {
            if (std::find(others.begin(), others.end(), tid) != others.end()) continue;
            const std::filesystem::path task = std::filesystem::path("/proc/self/task") / tid;
            std::ifstream stat(task / "stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            const size_t close = text.rfind(')');
            if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'R') running = true;
            std::ifstream status(task / "status");
            long switches = -1;
            for (std::string line; std::getline(status, line);)
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0) switches = std::stol(line.substr(24));
            out.push_back({tid, switches});
        }
        if (!running) return true;
    }
    return false;
}

// A loop of two parts wakes one sleeping worker, not all of them: the others sleep on.
TEST(ThreadPoolTest, ASmallLoopWakesOnlyTheWorkersItHasPartsFor) {
    const std::vector<std::string> notWorkers = ThreadIds();  // this thread and any helper of the runtime
    eng::ThreadPool pool(8);
    pool.ParallelFor(64, [](int, int) {});
    std::vector<std::pair<std::string, long>> before, after;
    ASSERT_TRUE(SleepingThreads(notWorkers, before));
    ASSERT_EQ(before.size(), 7u);
    std::atomic<int> count{0};
    pool.ParallelFor(2, [&](int, int) {
        count++;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    EXPECT_EQ(count.load(), 2);
    ASSERT_TRUE(SleepingThreads(notWorkers, after));
    int woken = 0;
    for (const auto& [tid, switches] : after)
        for (const auto& [tid0, switches0] : before)
            if (tid == tid0 && switches != switches0) ++woken;
    EXPECT_LE(woken, 1);
}

// Once a loop is over, idle workers sleep in the kernel instead of polling.
TEST(ThreadPoolTest, IdleWorkersSleep) {
    const std::vector<std::string> notWorkers = ThreadIds();
    eng::ThreadPool pool(4);
    std::atomic<int> count{0};
    for (int i = 0; i < 20; ++i) pool.ParallelFor(16, [&](int, int) { count++; });
    EXPECT_EQ(count.load(), 320);
    // Every worker thread must reach the sleeping state; a pool that polls stays running.
    std::vector<std::pair<std::string, long>> workers;
    EXPECT_TRUE(SleepingThreads(notWorkers, workers));
    EXPECT_EQ(workers.size(), 3u);
}

}  // namespace
