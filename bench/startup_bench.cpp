// Start to first frame of the real program, as a user waits for it: the built `velmora`
// runs headless (offscreen video, dummy sound, the synthetic camera) in a child process
// with a temporary HOME and data folder, and the time from just before the child is
// made to the first frame it logs ("first frame at monotonic N ns") is the figure.
//
// Two starts are measured in the same run, alternating so load on the machine falls on
// both alike:
//   - "eager": the reference, every texture (effect tables, overlays, thumbnails, every
//     screen's looks) made before the first frame (VELMORA_EAGER_ASSETS=1);
//   - "new": the ordinary start, which makes only what the first screen shows.
// Each mode first starts once unmeasured on its data folder (its first start, which
// also warms the file cache), then the measured starts are repeat starts.
// Counters: the medians in ms, "new_over_eager" (below 1 is faster; the goal is ≤ 0.5),
// and the children's minor page faults per start.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

const std::string kProgram = std::string(VELMORA_BINARY_DIR) + "/velmora";
constexpr int kRuns = 9;  // measured starts per mode

struct Start {
    double ms = -1;       // exec to first frame; < 0 when the run failed
    long minorFaults = 0;
};

// The last first-frame time the log names, in ns of the monotonic clock, or -1.
long long FirstFrameNs(const std::string& log) {
    std::ifstream in(log);
    const std::string key = "first frame at monotonic ";
    long long ns = -1;
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(key);
        if (at != std::string::npos) ns = std::atoll(line.c_str() + at + key.size());
    }
    return ns;
}

Start RunOnce(const std::string& home, bool eager) {
    const std::string data = home + "/data";
    std::remove((data + "/velmora.log").c_str());
    const std::vector<std::string> args = {kProgram,   "--headless", "--frames",   "1",         "--camera",
                                           "synthetic", "--data-dir", data,         "--log-level", "off"};
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (eager) setenv("VELMORA_EAGER_ASSETS", "1", 1);
        else unsetenv("VELMORA_EAGER_ASSETS");
        execv(kProgram.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const long long ns = FirstFrameNs(data + "/velmora.log");
    const long long start = std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count();
    if (ns < start) return {};
    return {double(ns - start) / 1e6, ru.ru_minflt};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double LoadAverage() {
    double one = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1) one = 0;
        std::fclose(f);
    }
    return one;
}

void BM_StartToFirstFrame(benchmark::State& state) {
    if (access(kProgram.c_str(), X_OK) != 0) return state.SkipWithError("velmora is not built");
    testsupport::TempDir eagerHome("startup-eager"), newHome("startup-new");
    if (eagerHome.path().empty() || newHome.path().empty()) return state.SkipWithError("no temporary folder");
    for (auto _ : state) {
        // The first start of each folder is not measured.
        if (RunOnce(eagerHome.path(), true).ms < 0 || RunOnce(newHome.path(), false).ms < 0)
            return state.SkipWithError("velmora did not start or logged no first frame");
        std::vector<double> eager, fresh, eagerFaults, freshFaults;
        for (int i = 0; i < kRuns; ++i) {
            const Start e = RunOnce(eagerHome.path(), true);
            const Start n = RunOnce(newHome.path(), false);
            if (e.ms < 0 || n.ms < 0) return state.SkipWithError("velmora did not start or logged no first frame");
            eager.push_back(e.ms);
            fresh.push_back(n.ms);
            eagerFaults.push_back(double(e.minorFaults));
            freshFaults.push_back(double(n.minorFaults));
        }
        const double e = Median(eager), n = Median(fresh);
        state.SetIterationTime(n / 1e3);
        state.counters["new_median_ms"] = n;
        state.counters["eager_median_ms"] = e;
        state.counters["new_over_eager"] = e > 0 ? n / e : 0;
        state.counters["new_minor_faults"] = Median(freshFaults);
        state.counters["eager_minor_faults"] = Median(eagerFaults);
        state.counters["load_1min"] = LoadAverage();
        std::printf("start to first frame, median of %d: new %.1f ms, eager %.1f ms, new/eager %.2f "
                    "(minor page faults per start %.0f vs %.0f, load %.2f)\n",
                    kRuns, n, e, e > 0 ? n / e : 0, Median(freshFaults), Median(eagerFaults), LoadAverage());
        std::fflush(stdout);
    }
}
BENCHMARK(BM_StartToFirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
