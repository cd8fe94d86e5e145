// Colour-grading throughput: the fixed-point kernel on a 1080 × 1080 frame (the live
// view) and on a 4000 × 3000 photograph-like picture, on 1, 2, 4, 8 and all threads,
// against the floating-point reference and against a plain memcpy of the same buffer
// (the memory-bandwidth ceiling) measured in the same run. Also a velmora-fx-style batch
// (decode, grade, vignette, PNG encode) in seconds per megapixel. A summary table with
// the ratios is printed after the Google Benchmark output.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/thread_pool.h"
#include "platform/grading/grading.h"
#include "platform/grading/grading_kernels.h"
#include "platform/imaging/codec.h"
#include "tests/platform/grading/photo_like.h"
#include "tools/effect_looks.h"
#include "tools/overlay_blend.h"

namespace {

using eng::Image;

// The function-local static is built on the first call and is initialised exactly once even when
// several threads arrive together, which can happen because the tasks in BM_Batch call Table()
// themselves.
const eng::Lut3D& Table() {
    static const eng::Lut3D lut = eng::Lut3D::FromData(32, effect_looks::BuildEffectTable(29));  // "2078"
    return lut;
}

// Pictures by size index: 0 = 1080 × 1080 frame, 1 = 4000 × 3000 photo.
const Image& Source(int which) {
    // The first call builds both pictures, whichever index it asks for, and the returned
    // references stay valid for the rest of the run. Any index other than 0 selects the photo.
    static const Image frame = photo_like::Make(1080, 1080, 1);
    static const Image photo = photo_like::Make(4000, 3000, 2);
    return which == 0 ? frame : photo;
}
const char* SizeName(int which) { return which == 0 ? "1080x1080" : "4000x3000"; }

// hardware_concurrency() may return 0 when the count is unknown, so the result is held at 1 or
// more before it is used as a thread count and a divisor.
int AllThreads() { return int(std::max(1u, std::thread::hardware_concurrency())); }

// Keeps one pool per thread count, so asking again reuses running threads instead of starting new
// ones. The map has no lock: ask for a pool from the benchmark function, not from inside a pool
// task.
eng::ThreadPool& Pool(int threads) {
    static std::map<int, std::unique_ptr<eng::ThreadPool>> pools;
    auto& p = pools[threads];
    if (!p) p = std::make_unique<eng::ThreadPool>(threads);
    return *p;
}

// Call after the timing loop, when iterations() is the number of passes really made. The library
// divides the counter by elapsed time: 100 passes over 1080 × 1080 (1,166,400 pixels) in one
// second give 116.64 Mpix/s.
void SetRate(benchmark::State& state, const Image& img) {
    const double pixels = double(img.width) * img.height;
    state.counters["Mpix/s"] = benchmark::Counter(pixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels) * 4);
}

// Each iteration grades a fresh copy of the picture; the copy is not timed.
void BM_Grade(benchmark::State& state) {
    const Image& src = Source(int(state.range(0)));
    const int threads = int(state.range(1));
    // One thread gets a null pool, so the baseline row does not create a pool of one.
    eng::ThreadPool* pool = threads > 1 ? &Pool(threads) : nullptr;
    Image img = src;
    eng::GradeImage(img, {0, 0, img.width, img.height}, Table(), pool);  // warm the table cache
    for (auto _ : state) {
        state.PauseTiming();
        // Grading changes the picture in place, so without this refill each pass after the first
        // would grade pixels that were already graded. Copying into the existing buffer also
        // avoids an allocation per pass.
        std::memcpy(img.pixels.data(), src.pixels.data(), src.pixels.size());
        state.ResumeTiming();
        eng::GradeImage(img, {0, 0, img.width, img.height}, Table(), pool);
        // Makes the compiler treat the written pixels as observed, so it cannot drop the work.
        benchmark::ClobberMemory();
    }
    SetRate(state, src);
}

// Times `grade` on a fresh copy of picture `range(0)` per iteration; the copy is not timed.
template <typename Grade>
void TimeGrading(benchmark::State& state, Grade grade) {
    const Image& src = Source(int(state.range(0)));
    Image img = src;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(img.pixels.data(), src.pixels.data(), src.pixels.size());
        state.ResumeTiming();
        grade(img);
        benchmark::ClobberMemory();
    }
    SetRate(state, src);
}

// Names the scalar kernel explicitly; its rate is the divisor of the "x scalar" column.
void BM_GradeScalar(benchmark::State& state) {
    TimeGrading(state, [](Image& img) {
        eng::GradeImageWith(eng::GradeKernel::Scalar, img, {0, 0, img.width, img.height}, Table());
    });
}

void BM_Reference(benchmark::State& state) {
    TimeGrading(state, [](Image& img) { eng::GradeImageReference(img, {0, 0, img.width, img.height}, Table()); });
}

// memcpy of the same buffer, split over the same number of threads.
void BM_Memcpy(benchmark::State& state) {
    const Image& src = Source(int(state.range(0)));
    const int threads = int(state.range(1));
    Image dst = src;
    const size_t bytes = src.pixels.size();
    for (auto _ : state) {
        if (threads > 1) {
            Pool(threads).ParallelFor(threads * 2, [&](int part, int parts) {
                // Each cut is rounded down to a multiple of 64 bytes, and a part ends where the
                // next begins, so the parts meet without gap or overlap. With 4,665,600 bytes in 8
                // parts, the first cut is 583,200 rounded to 583,168.
                const size_t a = bytes * size_t(part) / size_t(parts) & ~size_t(63);
                // The last part ends at the unrounded size, so a tail shorter than 64 bytes is
                // still copied.
                const size_t b = part + 1 == parts ? bytes : (bytes * size_t(part + 1) / size_t(parts) & ~size_t(63));
                std::memcpy(dst.pixels.data() + a, src.pixels.data() + a, b - a);
            });
        } else {
            std::memcpy(dst.pixels.data(), src.pixels.data(), bytes);
        }
        benchmark::ClobberMemory();
    }
    SetRate(state, src);
}

// velmora-fx-style batch: PNG files in memory → decode, grade, vignette, encode; one
// file per task on the pool.
void BM_Batch(benchmark::State& state) {
    const int threads = int(state.range(0));
    // Encoded once, before the timing loop, so preparing the input files does not count towards
    // the batch time.
    static const std::vector<std::vector<uint8_t>> files = [] {
        std::vector<std::vector<uint8_t>> f;
        for (uint32_t i = 0; i < 6; ++i) f.push_back(eng::EncodePng(photo_like::Make(1600, 1200, i + 10)).value());
        return f;
    }();
    static const Image overlay = [] {
        Image v(512, 512);
        // This replaces the buffer but not the width and height, so the 512 passed here must match
        // the image size above.
        v.pixels = effect_looks::BuildVignette(37, 512);
        return v;
    }();
    // Six files of 1600 × 1200 make 11.52 megapixels; the literals must follow the size used to
    // build the files.
    const double megapixels = double(files.size()) * 1600 * 1200 / 1e6;
    // Each call decodes into its own picture and only reads the shared files, table and overlay,
    // so calls can run side by side.
    auto one = [&](int i) {
        auto img = eng::DecodeImage(files[size_t(i)]);
        Image& pic = img.value();
        eng::GradeImage(pic, {0, 0, pic.width, pic.height}, Table());
        overlay_blend::BlendOverlay(pic, overlay, 0, pic.height);
        auto png = eng::EncodePng(pic, eng::PngLevel::Fast);
        benchmark::DoNotOptimize(png);
    };
    for (auto _ : state) {
        if (threads > 1) {
            Pool(threads).ParallelFor(int(files.size()), [&](int i, int) { one(i); });
        } else {
            for (int i = 0; i < int(files.size()); ++i) one(i);
        }
    }
    // The rate is inverted to give seconds per megapixel: 10 passes are 115.2 megapixels, and if
    // they take 23.04 s the counter shows 0.2.
    state.counters["s/Mpix"] = benchmark::Counter(double(state.iterations()) * megapixels,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ThreadArgs(benchmark::internal::Benchmark* b) {
    std::vector<int> counts = {1, 2, 4, 8};
    // The full thread count is added only when it is not listed yet, so no case is registered
    // twice: 8 threads leave four counts, 12 make five.
    if (std::find(counts.begin(), counts.end(), AllThreads()) == counts.end()) counts.push_back(AllThreads());
    for (int size : {0, 1})
        for (int t : counts) b->Args({size, t});
}

// UseRealTime bases the rates on wall time; the main thread's CPU time would miss work done by
// pool threads. It also appends "/real_time" to the run names, which the summary lookups must
// allow for.
BENCHMARK(BM_Reference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GradeScalar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Grade)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy)->Apply(ThreadArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Batch)->Arg(1)->Arg(AllThreads())->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps every run's counters for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // A value of 0 means that the run did not set that counter.
    struct Row {
        std::string name;
        double mpix = 0, sPerMpix = 0;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // With --benchmark_repetitions the median stands for the case.
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            // Other aggregates, such as mean and standard deviation, are skipped because they
            // carry the same run name as the case itself.
            if (r.run_type != Run::RT_Iteration && !median) continue;
            Row row;
            row.name = r.run_name.str();
            // The median replaces the single repetitions: three repetitions leave three rows,
            // which are erased here before the one median row is added.
            if (median) std::erase_if(rows, [&](const Row& old) { return old.name == row.name; });
            auto it = r.counters.find("Mpix/s");
            if (it != r.counters.end()) row.mpix = it->second.value;
            it = r.counters.find("s/Mpix");
            if (it != r.counters.end()) row.sPerMpix = it->second.value;
            rows.push_back(row);
        }
    }
    // The match must end at the end of the name or at a slash, so "BM_Grade/0/1" finds
    // "BM_Grade/0/1/real_time" but not "BM_Grade/0/12/real_time". Returns 0 when the case did not
    // run.
    double Find(const std::string& name) const {
        for (const Row& r : rows)
            if (r.name.rfind(name, 0) == 0 && (r.name.size() == name.size() || r.name[name.size()] == '/')) return r.mpix;
        return 0;
    }
    // Compares the prefix alone, so row order matters: "BM_Batch/1" also begins "BM_Batch/16", and
    // in a full run the one-thread row is found first because it is registered first.
    double FindBatch(const std::string& name) const {
        for (const Row& r : rows)
            if (r.name.rfind(name, 0) == 0) return r.sPerMpix;
        return 0;
    }
    std::vector<Row> rows;
};

void PrintSummary(const SummaryReporter& rep) {
    std::printf("\nColour grading summary (%s kernel, %d hardware threads)\n",
                eng::GradingHasAvx2() ? "AVX2" : "scalar", AllThreads());
    std::printf("%-10s %8s %10s %10s %9s %9s %10s %11s\n", "picture", "threads", "Mpix/s", "per thread",
                "scaling", "x float", "x scalar", "of memcpy");
    // Must list the same counts as ThreadArgs, since the names looked up below are built from
    // them.
    std::vector<int> counts = {1, 2, 4, 8};
    if (std::find(counts.begin(), counts.end(), AllThreads()) == counts.end()) counts.push_back(AllThreads());
    for (int size : {0, 1}) {
        const std::string s = std::to_string(size);
        const double ref = rep.Find("BM_Reference/" + s);
        const double scalar = rep.Find("BM_GradeScalar/" + s);
        const double one = rep.Find("BM_Grade/" + s + "/1");
        for (int t : counts) {
            const std::string args = s + "/" + std::to_string(t);
            const double mp = rep.Find("BM_Grade/" + args);
            const double copy = rep.Find("BM_Memcpy/" + args);
            // A case left out by a benchmark filter has rate 0 and gets no row.
            if (mp <= 0) continue;
            // With 200 Mpix/s on one thread and 720 on four, this prints 180 per thread and a
            // scaling of 0.90. A missing baseline prints 0 instead of dividing by zero.
            std::printf("%-10s %8d %10.1f %10.1f %8.2fx %8.1fx %9.1fx %10.0f%%\n", SizeName(size), t, mp, mp / t,
                        one > 0 ? mp / one / t : 0.0, ref > 0 ? mp / ref : 0.0, scalar > 0 ? mp / scalar : 0.0,
                        copy > 0 ? 100.0 * mp / copy : 0.0);
        }
        std::printf("%-10s %8s %10.1f   (float reference)   scalar fixed point %.1f Mpix/s\n", SizeName(size), "1", ref,
                    scalar);
    }
    std::printf("scaling: Mpix/s per thread relative to one thread (1.00 = linear)\n");
    const double b1 = rep.FindBatch("BM_Batch/1"), bn = rep.FindBatch("BM_Batch/" + std::to_string(AllThreads()));
    std::printf("batch (decode + grade + vignette + PNG encode, 6 x 1600x1200): %.4f s/Mpix on 1 thread, "
                "%.4f s/Mpix on %d threads\n",
                b1, bn, AllThreads());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so anything left is a mistyped option and
    // ends the program before the long run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must come after the run, which fills the reporter's rows.
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
