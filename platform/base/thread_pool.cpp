// The fixed worker pool behind the data-parallel loops (renderer bands, colour grading,
// batch conversion).
//
// One job at a time. ParallelFor writes the job (function, part count, claim counter)
// while no worker is inside one, opens it and publishes it by bumping the generation;
// a worker that sees the new generation joins the job while it is still open and not
// full (one atomic word holds the open flag, the most workers the job takes and the count
// of workers inside), claims parts from the shared
// counter until none are left and leaves. The caller claims parts too; when none are left
// it closes the job and waits only for the workers inside it, so every part runs exactly
// once, no worker can still be reading this job when the next one is written, and a
// worker that wakes late (after the caller did the work) costs the caller nothing.
//
// Waiting: a worker polls the generation for a few microseconds (about one futex wake-up,
// so back-to-back loops such as the renderer's bands and the grading of the same frame
// usually start without a kernel round trip) and then sleeps on it in a futex, which
// compares the value in the kernel, so a publication between the check and the sleep
// cannot be missed. A sleeper first counts itself in, and a publisher makes the wake-up
// call only when someone sleeps (both sides sequentially consistent: either the sleeper
// sees the new generation or the publisher sees the sleeper), and wakes only as many as
// the job has parts for (a small loop leaves the others asleep). The caller waits for the
// workers inside the job the same way. An idle pool therefore costs no CPU: every worker
// sleeps in the kernel, and a busy one makes no system call it does not need (no yields).
//
// A worker that saw a generation late may find a later job open and join that one: it
// was opened only after its fields were written, and it is never rewritten while anyone
// is inside, so joining whatever job is open is always safe.
//
// Size: the CPUs this process may run on (its affinity mask), capped by the cgroup's CPU
// quota when there is one, so a container or a `taskset` pin gets as many workers as it
// has cores and not as many as the machine has.
//
// A call made while another job is running (a nested call from inside a part, or a
// second thread using the same pool) runs its parts inline instead of waiting, so it can
// never deadlock.
#include "platform/base/thread_pool.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELMORA_POOL_PAUSE() _mm_pause()
#else
#define VELMORA_POOL_PAUSE() std::this_thread::yield()
#endif

namespace eng {

namespace {

// How long an idle thread keeps polling before it sleeps: about the cost of a futex
// wake-up, so polling never costs more than sleeping would.
constexpr auto kSpin = std::chrono::microseconds(4);

// Polls `cond` for up to kSpin; true when it became true.
template <typename Cond>
bool SpinUntil(Cond cond) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 1;; ++i) {
        if (cond()) return true;
        VELMORA_POOL_PAUSE();
        if ((i & 15) == 0 && std::chrono::steady_clock::now() - start > kSpin) return cond();
    }
}

void FutexWait(void* word, int expected) {
    syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}
void FutexWake(void* word, int count) { syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0); }
void FutexWakeAll(void* word) { FutexWake(word, INT_MAX); }

// Sleeps until `word` no longer holds `value`, counted in `sleepers` while asleep.
template <typename T>
void SleepWhile(T& word, T value, int& sleepers) {
    static_assert(sizeof(T) == sizeof(int));
    std::atomic_ref<T> w(word);
    std::atomic_ref<int> count(sleepers);
    count.fetch_add(1, std::memory_order_seq_cst);
    while (w.load(std::memory_order_seq_cst) == value) FutexWait(&word, int(value));
    count.fetch_sub(1, std::memory_order_relaxed);
}

// Wakes every sleeper on `word` (after it was changed), if there is one.
void WakeSleepers(void* word, int& sleepers) {
    if (std::atomic_ref<int>(sleepers).load(std::memory_order_seq_cst) > 0) FutexWakeAll(word);
}

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ParseLong(std::string_view text, long& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// The cgroup (v2 path, or v1 cpu controller path) this process belongs to.
std::string OwnCgroup(bool v2) {
    std::istringstream lines(ReadSmallFile("/proc/self/cgroup"));
    for (std::string line; std::getline(lines, line);) {
        const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
        if (v2 && line.compare(0, a, "0") == 0 && controllers.empty()) return path;
        if (!v2) {
            std::istringstream names(controllers);
            for (std::string n; std::getline(names, n, ',');)
                if (n == "cpu") return path;
        }
    }
    return {};
}

// The smallest quota on the way from the process's own cgroup up to the root.
int CgroupCpuLimit() {
    int limit = 0;
    auto take = [&](int n) {
        if (n > 0 && (limit == 0 || n < limit)) limit = n;
    };
    auto walk = [&](const std::string& mount, std::string path, auto&& read) {
        for (;;) {
            read(mount + path);
            if (path.empty() || path == "/") break;
            const size_t slash = path.find_last_of('/');
            path = slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
        }
    };
    if (const std::string v2 = OwnCgroup(true); !v2.empty() || !ReadSmallFile("/sys/fs/cgroup/cpu.max").empty())
        walk("/sys/fs/cgroup", v2, [&](const std::string& dir) { take(CpusFromCgroupCpuMax(ReadSmallFile(dir + "/cpu.max"))); });
    const std::string v1 = OwnCgroup(false);
    for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
        walk(mount, v1, [&](const std::string& dir) {
            long quota = 0, period = 0;
            if (ParseLong(ReadSmallFile(dir + "/cpu.cfs_quota_us"), quota) &&
                ParseLong(ReadSmallFile(dir + "/cpu.cfs_period_us"), period))
                take(CpusFromCgroupQuota(quota, period));
        });
    }
    return limit;
}

}  // namespace

int CpusFromCgroupQuota(long quota, long period) {
    if (quota <= 0 || period <= 0) return 0;
    return int(std::max(1.0, std::ceil(double(quota) / double(period))));
}

int CpusFromCgroupCpuMax(std::string_view cpuMax) {
    const size_t space = cpuMax.find(' ');
    if (space == std::string_view::npos) return 0;
    long quota = 0, period = 0;
    if (!ParseLong(cpuMax.substr(0, space), quota) || !ParseLong(cpuMax.substr(space + 1), period)) return 0;
    return CpusFromCgroupQuota(quota, period);
}

int AvailableCpus() {
    int n = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) n = CPU_COUNT(&set);
    if (n <= 0) n = int(std::max(1u, std::thread::hardware_concurrency()));
    const int quota = CgroupCpuLimit();
    if (quota > 0) n = std::min(n, quota);
    return std::max(1, n);
}

ThreadPool::ThreadPool(int threads) {
    if (threads <= 0) threads = AvailableCpus();
    workers_.reserve(size_t(threads - 1));
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() {
    std::atomic_ref<bool>(stop_).store(true, std::memory_order_relaxed);
    std::atomic_ref<unsigned>(generation_).fetch_add(1, std::memory_order_seq_cst);
    FutexWakeAll(&generation_);
    for (auto& t : workers_) t.join();
}

void ThreadPool::ParallelFor(int parts, const std::function<void(int, int)>& fn, int maxThreads) {
    if (parts <= 0) return;
    // Workers this job takes besides the caller.
    int helpers = std::min(parts - 1, int(workers_.size()));
    if (maxThreads > 0) helpers = std::min(helpers, maxThreads - 1);
    auto runInline = [&] {
        for (int p = 0; p < parts; ++p) fn(p, parts);
    };
    if (helpers <= 0) {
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
    // The job is closed and nobody is in it: only this thread touches its fields now.
    parts_ = parts;
    std::atomic_ref<int> next(next_);
    next.store(0, std::memory_order_relaxed);
    std::atomic_ref<unsigned> control(control_);
    control.store(kOpen | unsigned(helpers) << kLimitShift, std::memory_order_release);
    std::atomic_ref<unsigned>(generation_).fetch_add(1, std::memory_order_seq_cst);
    // Only as many sleepers are woken as the job takes.
    if (std::atomic_ref<int>(workerSleepers_).load(std::memory_order_seq_cst) > 0) FutexWake(&generation_, helpers);

    for (int part; (part = next.fetch_add(1, std::memory_order_relaxed)) < parts;) fn(part, parts);

    // Every part is claimed: close the job, so that a worker that wakes only now stays out
    // of it, and wait for those still running a part.
    const unsigned inside = control.fetch_and(~kOpen, std::memory_order_acq_rel) & kInside;
    auto left = [&] { return (control.load(std::memory_order_acquire) & kInside) == 0; };
    if (inside != 0 && !SpinUntil(left)) {
        for (unsigned c; ((c = control.load(std::memory_order_acquire)) & kInside) != 0;)
            SleepWhile(control_, c, callerSleepers_);
    }
    std::lock_guard<std::mutex> lock(mu_);
    job_ = nullptr;
}

void ThreadPool::WorkerLoop() {
    std::atomic_ref<unsigned> gen(generation_);
    std::atomic_ref<unsigned> control(control_);
    std::atomic_ref<int> next(next_);
    std::atomic_ref<bool> stop(stop_);
    unsigned seen = 0;  // the generation at construction: no job can be missed
    for (;;) {
        if (!SpinUntil([&] { return gen.load(std::memory_order_acquire) != seen; }))
            SleepWhile(generation_, seen, workerSleepers_);
        seen = gen.load(std::memory_order_acquire);
        if (stop.load(std::memory_order_relaxed)) return;
        // Join the job while it is open and takes more workers; a closed or full one is
        // done without us.
        unsigned c = control.load(std::memory_order_relaxed);
        bool joined = false;
        while ((c & kOpen) && (c & kInside) < (c & ~kOpen) >> kLimitShift &&
               !(joined = control.compare_exchange_weak(c, c + 1, std::memory_order_acquire, std::memory_order_relaxed))) {
        }
        if (!joined) continue;
        const std::function<void(int, int)>& fn = *job_;
        const int parts = parts_;
        for (int part; (part = next.fetch_add(1, std::memory_order_relaxed)) < parts;) fn(part, parts);
        // The last one out of a closed job wakes the caller.
        const unsigned before = control.fetch_sub(1, std::memory_order_seq_cst);
        if ((before & kInside) == 1 && !(before & kOpen)) WakeSleepers(&control_, callerSleepers_);
    }
}

ThreadPool& ThreadPool::Shared() {
    // Never destroyed: workers must outlive every static that may still run a loop at exit.
    static ThreadPool* pool = new ThreadPool(0);
    return *pool;
}

}  // namespace eng
