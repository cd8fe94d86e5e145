// A small fixed pool of worker threads for data-parallel loops (renderer bands,
// colour grading, batch conversion). ParallelFor blocks until all parts are done;
// it allocates nothing per call.
#pragma once

#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace eng {

// CPUs this process may use: its affinity mask, capped by the cgroup CPU quota (at least 1).
int AvailableCpus();
// CPUs a cgroup quota allows: ceil(quota / period); 0 when there is no limit.
int CpusFromCgroupQuota(long quota, long period);
// The same from a cgroup v2 "cpu.max" line ("150000 100000" → 2, "max 100000" → 0).
int CpusFromCgroupCpuMax(std::string_view cpuMax);

class ThreadPool {
public:
    // threads = 0 uses AvailableCpus(). threads = 1 runs inline.
    explicit ThreadPool(int threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int size() const { return int(workers_.size()) + 1; }  // workers plus the caller

    // Calls fn(part, parts) for part in 0..parts-1, spread over the workers and the
    // calling thread (at most `maxThreads` of them, the caller included, when it is
    // given: a loop with little work wakes no more workers than it pays for); returns
    // when every call has returned. Not reentrant.
    void ParallelFor(int parts, const std::function<void(int, int)>& fn, int maxThreads = 0);

    // The process-wide pool (AvailableCpus() threads), created on first use. The renderer,
    // the grading and the camera sources share it, so a process has one set of workers.
    static ThreadPool& Shared();

private:
    void WorkerLoop();
    std::vector<std::thread> workers_;
    std::mutex mu_;
    const std::function<void(int, int)>* job_ = nullptr;
    int parts_ = 0, next_ = 0;
    unsigned generation_ = 0;
    // The running job: kOpen while parts may still be claimed, the most workers it takes
    // (kLimitShift and up) and the workers inside it (kInside).
    static constexpr unsigned kOpen = 1u << 31, kLimitShift = 16, kInside = (1u << kLimitShift) - 1;
    unsigned control_ = 0;
    int workerSleepers_ = 0, callerSleepers_ = 0;  // threads asleep on generation_ / control_
    bool stop_ = false;
};

}  // namespace eng
