// Reading every zlib entry of a large archive through the file system,
// against zlib's own uncompress of the same streams already in memory.

#include "bench/BenchRatio.h"
#include "core/filesystem/FileSystem.h"
#include "core/filesystem/PackFile.h"
#include "core/memory/MemoryManager.h"
#include "tools/assetlib/PackWriter.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace
{
// Writes each generated text twice, as a ZLIB entry of one pack archive under a temporary data
// root and as its own ZlibCompress stream in memory, so both benchmarks inflate the same texts.
struct SFixture
{
    std::string root;
    std::vector<std::string> names;
    std::vector<std::string> streams; // the compressed entries, in memory
    std::vector<uint32_t> sizes;
    // Sum of the uncompressed sizes; both benchmarks report it per iteration, so their MB/s
    // compare output bytes.
    uint64_t totalBytes = 0;

    SFixture()
    {
        // mkdtemp replaces the XXXXXX of this writable array in place, so it cannot be a string
        // literal; root copies the result.
        char templ[] = "/tmp/halcyra-pak-bench-XXXXXX";
        root = mkdtemp(templ);
        std::filesystem::create_directories(root + "/DataPC");
        std::mt19937 rng(1);
        CPackWriter writer;
        // Level-like text: 96 entries of 64 KB to 1 MB each (about 48 MB in all).
        for (int i = 0; i < 96; ++i)
        {
            std::string text;
            // Each target lies in 65536 to 1114111 bytes, e.g. rng() % (1 << 20) = 300000 gives
            // 365536; the loop stops once a line reaches it, so a text may run one line past.
            size_t target = 65536 + rng() % (1 << 20);
            while (text.size() < target)
                text += "*ENTITY { *CLASS \"Prop" + std::to_string(rng() % 50) + "\" *POS { " +
                        std::to_string(rng() % 1000) + "." + std::to_string(rng() % 100) + " " +
                        std::to_string(rng() % 100) + " 0 } *ID " + std::to_string(rng()) + " }\n";
            std::string name = "levels/bench/e" + std::to_string(i) + ".txt";
            writer.Add(name, text, CPackWriter::ZLIB);
            names.push_back(name);
            // Kept in memory so BM_RawInflate times inflating alone, with no file lookup or read.
            streams.push_back(ZlibCompress(text));
            sizes.push_back(static_cast<uint32_t>(text.size()));
            totalBytes += text.size();
        }
        writer.WriteFile(root + "/DataPC/bench.pak");
    }
    ~SFixture() { std::filesystem::remove_all(root); }
};

// Built on the first call, before that benchmark's timed loop, and shared by both benchmarks.
SFixture& Fixture()
{
    static SFixture fixture;
    return fixture;
}

void BM_ArchiveRead(benchmark::State& state)
{
    SFixture& f = Fixture();
    CMemoryManager::Create();
    CFileSystem fs;
    CFileSystem::SConfig config;
    config.dataRoot = f.root;
    fs.Init(config);
    // 2 MB, above the largest text of 1114111 bytes plus the one line it may run past.
    std::vector<uint8_t> out(2 << 20);
    for (auto _ : state)
    {
        for (const std::string& name : f.names)
        {
            // Every entry is opened, read whole and closed each iteration, so lookup and open
            // costs count along with inflating.
            IFile* file = fs.OpenFile(name);
            uint32_t got = file->Read(out.data(), file->GetSize());
            benchmark::DoNotOptimize(got);
            fs.CloseFile(file);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.totalBytes));
    fs.Shutdown();
    CMemoryManager::Destroy();
}

void BM_RawInflate(benchmark::State& state)
{
    SFixture& f = Fixture();
    std::vector<uint8_t> out(2 << 20);
    for (auto _ : state)
    {
        for (size_t i = 0; i < f.streams.size(); ++i)
        {
            // In and out: the buffer capacity going in, the inflated length coming out, so it is
            // reset before every call.
            uLongf size = static_cast<uLongf>(out.size());
            int r = uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(f.streams[i].data()),
                               static_cast<uLong>(f.streams[i].size()));
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.totalBytes));
}
} // namespace

BENCHMARK(BM_RawInflate)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ArchiveRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

HALCYRA_BENCH_MAIN({{"BM_ArchiveRead", "BM_RawInflate"}})
