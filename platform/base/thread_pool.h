// A small fixed pool of worker threads for data-parallel loops (renderer bands,
// colour grading, batch conversion). ParallelFor blocks until all parts are done;
// it allocates nothing per call.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

class ThreadPool {
public:
    // threads = 0 uses the machine's hardware concurrency. threads = 1 runs inline.
    explicit ThreadPool(int threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int size() const { return int(workers_.size()) + 1; }  // workers plus the caller

    // Calls fn(part, parts) for part in 0..parts-1, spread over the workers and the
    // calling thread; returns when every call has returned. Not reentrant.
    void ParallelFor(int parts, const std::function<void(int, int)>& fn);

    // The process-wide pool (hardware concurrency), created on first use.
    static ThreadPool& Shared();

private:
    void WorkerLoop();
    std::vector<std::thread> workers_;
    std::mutex mu_;
    std::condition_variable wake_, done_;
    const std::function<void(int, int)>* job_ = nullptr;
    int parts_ = 0, next_ = 0, remaining_ = 0;
    unsigned generation_ = 0;
    bool stop_ = false;
};

}  // namespace eng
