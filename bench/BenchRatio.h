#pragma once
// Runs the registered benchmarks and prints, after the usual table, the ratio
// of each benchmark's time to its baseline's (both measured in this run), in
// CPU time and in wall time:
//
//   HALCYRA_BENCH_MAIN({{"BM_ArchiveRead", "BM_RawInflate"}})
//
// prints "ratio BM_ArchiveRead / BM_RawInflate: 1.04 (wall 1.06)".
//
// Both matter: CPU time is the calling thread's only, so work handed to other
// threads (Mesa's llvmpipe rasterises on its own) shows only in wall time.
// With --benchmark_repetitions=N the ratio is that of the medians.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
            {
                // Keyed by the bare function name: "BM_X/min_time:2.000" -> "BM_X".
                std::string name = run.benchmark_name();
                STimes& times = m_times[name.substr(0, name.find('/'))];
                times.cpu.push_back(run.GetAdjustedCPUTime());
                times.wall.push_back(run.GetAdjustedRealTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios(const std::vector<std::pair<std::string, std::string>>& pairs) const
    {
        for (const auto& [subject, baseline] : pairs)
        {
            auto s = m_times.find(subject), b = m_times.find(baseline);
            if (s == m_times.end() || b == m_times.end())
                continue;
            const double cpu = Median(b->second.cpu), wall = Median(b->second.wall);
            if (cpu > 0 && wall > 0)
                std::printf("ratio %s / %s: %.3f (wall %.3f)\n", subject.c_str(), baseline.c_str(),
                            Median(s->second.cpu) / cpu, Median(s->second.wall) / wall);
        }
    }

private:
    struct STimes
    {
        std::vector<double> cpu, wall;
    };

    static double Median(std::vector<double> values)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        const size_t mid = values.size() / 2;
        return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
    }

    std::map<std::string, STimes> m_times;
};

#define HALCYRA_BENCH_MAIN(...)                                                                                 \
    int main(int argc, char** argv)                                                                           \
    {                                                                                                         \
        benchmark::Initialize(&argc, argv);                                                                   \
        CRatioReporter reporter;                                                                              \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                                         \
        reporter.PrintRatios(__VA_ARGS__);                                                                    \
        benchmark::Shutdown();                                                                                \
        return 0;                                                                                             \
    }
