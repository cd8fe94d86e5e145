// The fixed worker pool behind the data-parallel loops (renderer bands, colour grading,
// batch conversion).
//
// One job at a time: ParallelFor publishes the function and the part count under the
// mutex, wakes the workers and takes parts itself; each part is claimed under the mutex,
// so every part runs exactly once. The caller then waits until the last part has
// returned, which is also the point after which no worker touches the job any more (a
// worker only reads the job pointer after claiming a part, and a claimed part keeps
// `remaining_` above zero). A call made while another job is running (a nested call
// from inside a part, or a second thread using the same pool) runs its parts inline
// instead of waiting, so it can never deadlock.
#include "platform/base/thread_pool.h"

#include <algorithm>

namespace eng {

ThreadPool::ThreadPool(int threads) {
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    workers_.reserve(size_t(threads - 1));
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

void ThreadPool::ParallelFor(int parts, const std::function<void(int, int)>& fn) {
    if (parts <= 0) return;
    auto runInline = [&] {
        for (int p = 0; p < parts; ++p) fn(p, parts);
    };
    if (workers_.empty() || parts == 1) {
        runInline();
        return;
    }
    std::unique_lock<std::mutex> lock(mu_);
    if (job_ != nullptr) {
        // Busy with another job (nested or concurrent use): do this one here.
        lock.unlock();
        runInline();
        return;
    }
    job_ = &fn;
    parts_ = parts;
    next_ = 0;
    remaining_ = parts;
    ++generation_;
    lock.unlock();
    wake_.notify_all();

    lock.lock();
    while (next_ < parts_) {
        int part = next_++;
        lock.unlock();
        fn(part, parts);
        lock.lock();
        --remaining_;
    }
    done_.wait(lock, [this] { return remaining_ == 0; });
    job_ = nullptr;
    parts_ = 0;
    next_ = 0;
}

void ThreadPool::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        // The predicate is evaluated under the mutex, so a job published between the
        // check and the wait cannot be missed.
        wake_.wait(lock, [this] { return stop_ || next_ < parts_; });
        if (stop_) return;
        while (next_ < parts_) {
            int part = next_++;
            int parts = parts_;
            const std::function<void(int, int)>* job = job_;
            lock.unlock();
            (*job)(part, parts);
            lock.lock();
            if (--remaining_ == 0) done_.notify_one();
        }
    }
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool(0);
    return pool;
}

}  // namespace eng
