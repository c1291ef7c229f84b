#pragma once
// Runs the registered benchmarks and prints, after the usual table, the CPU-time ratio
// of each benchmark's time to its baseline's (both measured in this run):
//
//   HALCYRA_BENCH_MAIN({{"BM_ArchiveRead", "BM_RawInflate"}})
//
// prints "ratio BM_ArchiveRead / BM_RawInflate: 1.04".

#include <benchmark/benchmark.h>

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
                m_seconds[name.substr(0, name.find('/'))] = run.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios(const std::vector<std::pair<std::string, std::string>>& pairs) const
    {
        for (const auto& [subject, baseline] : pairs)
        {
            auto s = m_seconds.find(subject), b = m_seconds.find(baseline);
            if (s != m_seconds.end() && b != m_seconds.end() && b->second > 0)
                std::printf("ratio %s / %s: %.3f\n", subject.c_str(), baseline.c_str(), s->second / b->second);
        }
    }

private:
    std::map<std::string, double> m_seconds;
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
