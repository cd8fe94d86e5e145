// The fixed worker pool behind the data-parallel loops (renderer bands, colour grading,
// batch conversion).
//
// One job at a time. ParallelFor writes the job (function, part count, claim counter,
// check-in count) and then publishes it by bumping the generation with a release store;
// every worker that sees the new generation claims parts from the shared counter until
// none are left and then checks in. The caller claims parts too and returns only when
// every worker has checked in, so no worker can still be reading this job when the next
// one is written, and every part has run exactly once.
//
// Waiting: a worker spins briefly on the generation (back-to-back loops such as the
// renderer's bands and the grading of the same frame then start without a kernel round
// trip) and then sleeps on it with atomic wait/notify, whose futex compares the value
// in the kernel, so a publication between the check and the sleep cannot be missed. The
// caller waits for the check-ins the same way.
//
// A call made while another job is running (a nested call from inside a part, or a
// second thread using the same pool) runs its parts inline instead of waiting, so it can
// never deadlock.
#include "platform/base/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELMORA_POOL_PAUSE() _mm_pause()
#else
#define VELMORA_POOL_PAUSE() std::this_thread::yield()
#endif

namespace eng {

namespace {

// How long an idle thread keeps polling before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(50);

// Polls `cond` for up to kSpin; true when it became true.
template <typename Cond>
bool SpinUntil(Cond cond) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 1;; ++i) {
        if (cond()) return true;
        VELMORA_POOL_PAUSE();
        if ((i & 63) == 0 && std::chrono::steady_clock::now() - start > kSpin) return cond();
    }
}

}  // namespace

ThreadPool::ThreadPool(int threads) {
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    workers_.reserve(size_t(threads - 1));
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() {
    std::atomic_ref<bool>(stop_).store(true, std::memory_order_relaxed);
    std::atomic_ref<unsigned> gen(generation_);
    gen.fetch_add(1, std::memory_order_release);
    gen.notify_all();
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
    bool busy;
    {
        std::lock_guard<std::mutex> lock(mu_);
        busy = job_ != nullptr;
        if (!busy) job_ = &fn;
    }
    if (busy) {
        // Busy with another job (nested or concurrent use): do this one here.
        runInline();
        return;
    }
    // Only this thread writes the job fields now: every worker checked in after the
    // previous job, and they read the fields only after seeing the new generation.
    parts_ = parts;
    std::atomic_ref<int>(next_).store(0, std::memory_order_relaxed);
    std::atomic_ref<int> remaining(remaining_);
    remaining.store(int(workers_.size()), std::memory_order_relaxed);
    std::atomic_ref<unsigned> gen(generation_);
    gen.fetch_add(1, std::memory_order_release);
    gen.notify_all();

    std::atomic_ref<int> next(next_);
    for (int part; (part = next.fetch_add(1, std::memory_order_relaxed)) < parts;) fn(part, parts);

    if (!SpinUntil([&] { return remaining.load(std::memory_order_acquire) == 0; })) {
        for (int r; (r = remaining.load(std::memory_order_acquire)) != 0;) remaining.wait(r, std::memory_order_acquire);
    }
    std::lock_guard<std::mutex> lock(mu_);
    job_ = nullptr;
}

void ThreadPool::WorkerLoop() {
    std::atomic_ref<unsigned> gen(generation_);
    std::atomic_ref<int> next(next_);
    std::atomic_ref<int> remaining(remaining_);
    std::atomic_ref<bool> stop(stop_);
    unsigned seen = 0;  // the generation at construction: no job can be missed
    for (;;) {
        if (!SpinUntil([&] { return gen.load(std::memory_order_acquire) != seen; })) {
            while (gen.load(std::memory_order_acquire) == seen) gen.wait(seen, std::memory_order_acquire);
        }
        seen = gen.load(std::memory_order_acquire);
        if (stop.load(std::memory_order_relaxed)) return;
        const std::function<void(int, int)>& fn = *job_;
        const int parts = parts_;
        for (int part; (part = next.fetch_add(1, std::memory_order_relaxed)) < parts;) fn(part, parts);
        if (remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) remaining.notify_one();
    }
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool(0);
    return pool;
}

}  // namespace eng
