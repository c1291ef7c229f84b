// Parse speed of definition-block text against a mainstream JSON DOM parser on
// the same content: a generated level-like file of tens of megabytes (entity
// blocks with nested vector blocks, integers, floats and quoted strings), laid
// out identically in both formats (same indentation and line breaks).
//
// BM_DefBlockVsJson parses the same content in each form every iteration and
// reports the ratio of the times (definition blocks / JSON; the JSON text is
// larger, so a ratio of MB/s each on its own size would flatter the smaller
// form). Our parser keeps views into the text, so beside the JSON parser's
// copying parse stands its in-place one, which also keeps its strings in the
// text (the in-place parse writes into the text; each iteration parses a fresh
// copy, made outside the timing). All timings include building and destroying
// the tree.

#include "core/defblock/DefBlock.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <malloc.h>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <time.h>
#include <vector>

namespace
{
constexpr int kEntities = 70000;

struct SLevelTexts
{
    std::string def;
    std::string json;
};

// Appends one line to both texts: the same indentation, the definition-block
// form and the JSON form of the line.
struct SEmitter
{
    SLevelTexts& out;
    int depth = 0;

    void Indent()
    {
        out.def.append(static_cast<size_t>(depth) * 2, ' ');
        out.json.append(static_cast<size_t>(depth) * 2, ' ');
    }
    void Line(const std::string& def, const std::string& json)
    {
        Indent();
        out.def += def;
        out.def += '\n';
        out.json += json;
        out.json += '\n';
    }
};

std::string Fixed(float value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(value));
    return buf;
}

// "X": 1.0 style members of a vector, on one line in both forms.
void Vector(SEmitter& e, const char* name, float x, float y, float z, bool last)
{
    e.Line(std::string("*") + name + " { *X " + Fixed(x) + " *Y " + Fixed(y) + " *Z " + Fixed(z) + " }",
           std::string("\"") + name + "\": {\"X\": " + Fixed(x) + ", \"Y\": " + Fixed(y) +
               ", \"Z\": " + Fixed(z) + "}" + (last ? "" : ","));
}

void Attribute(SEmitter& e, const char* name, const std::string& value, bool quoted, bool last = false)
{
    std::string text = quoted ? "\"" + value + "\"" : value;
    e.Line(std::string("*") + name + " " + text,
           std::string("\"") + name + "\": " + text + (last ? "" : ","));
}

void Entity(SEmitter& e, std::mt19937& rng, int id, bool last)
{
    static const char* const kClasses[] = {"CEnemySatyr",     "CPropColumn", "CSwitchLever",
                                           "CPlatformMoving", "CTreasure",   "CCheckpointAltar"};
    std::uniform_real_distribution<float> coord(-500.0f, 500.0f), unit(0.0f, 1.0f);
    const char* cls = kClasses[rng() % 6];
    e.Line("{", "{");
    e.depth++;
    Attribute(e, "CLASS", cls, true);
    Attribute(e, "NAME", "Entity_" + std::to_string(id), true);
    Attribute(e, "MODEL", std::string("Models/Props/") + cls + ".mdl", true);
    Attribute(e, "ID", std::to_string(id), false);
    Attribute(e, "FLAGS", std::to_string(rng() % 16), false);
    Attribute(e, "HEALTH", std::to_string(50 + rng() % 100), false);
    Attribute(e, "SPEED", Fixed(unit(rng) * 8.0f), false);
    Vector(e, "POS", coord(rng), coord(rng), coord(rng), false);
    Vector(e, "ROT", 0.0f, unit(rng) * 360.0f, 0.0f, false);
    Vector(e, "SCALE", 1.0f, 1.0f + unit(rng), 1.0f, false);
    e.Line("*COMPONENTS", "\"COMPONENTS\": [");
    e.Line("{", "{");
    e.depth++;
    Attribute(e, "TYPE", "PHYSICS", true);
    Attribute(e, "MASS", Fixed(unit(rng) * 10.0f), false);
    Attribute(e, "FRICTION", Fixed(unit(rng)), false, true);
    e.depth--;
    e.Line("}", "}]");
    e.depth--;
    e.Line("}", last ? "}" : "},");
}

const SLevelTexts& LevelTexts()
{
    static const SLevelTexts texts = []
    {
        SLevelTexts t;
        SEmitter e{t};
        std::mt19937 rng(7);
        t.json += "{\n";
        e.depth = 1;
        Attribute(e, "LEVEL", "Levels/E1/L1.txt", true);
        Attribute(e, "VERSION", "3", false);
        Attribute(e, "GRAVITY", "-9.810", false);
        e.Line("*ENTITIES", "\"ENTITIES\": [");
        e.Line("{", "");
        e.depth++;
        for (int i = 0; i < kEntities; ++i)
            Entity(e, rng, i, i + 1 == kEntities);
        e.depth--;
        e.Line("}", "]");
        t.json += "}\n";
        return t;
    }();
    return texts;
}

// CPU time of this thread: other processes on a shared machine do not count.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ParseDefBlock(const std::string& text)
{
    double start = ThreadSeconds();
    {
        CDefBlock block;
        bool ok = block.LoadFromMemory("level.txt", text.data(), text.size(), -1);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(block.GetChild("ENTITIES").GetChildCount());
    }
    return ThreadSeconds() - start;
}

double ParseJsonInsitu(std::vector<char>& buffer, const std::string& text)
{
    std::copy(text.begin(), text.end(), buffer.begin());
    buffer[text.size()] = '\0';
    double start = ThreadSeconds();
    {
        rapidjson::Document document;
        document.ParseInsitu(buffer.data());
        benchmark::DoNotOptimize(document.HasParseError());
        benchmark::DoNotOptimize(document["ENTITIES"].Size());
    }
    return ThreadSeconds() - start;
}

double ParseJson(const std::string& text)
{
    double start = ThreadSeconds();
    {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(document.HasParseError());
        benchmark::DoNotOptimize(document["ENTITIES"].Size());
    }
    return ThreadSeconds() - start;
}

void BM_DefBlockParse(benchmark::State& state)
{
    const std::string& text = LevelTexts().def;
    CDefBlock check;
    check.LoadFromMemory("level.txt", text.data(), text.size(), -1);
    if (check.GetChild("ENTITIES").GetChildCount() != kEntities)
    {
        state.SkipWithError("the generated level does not parse");
        return;
    }
    for (auto _ : state)
        ParseDefBlock(text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_DefBlockShallowParse(benchmark::State& state)
{
    const std::string& text = LevelTexts().def;
    for (auto _ : state)
    {
        CDefBlock block;
        benchmark::DoNotOptimize(block.LoadFromMemory("level.txt", text.data(), text.size(), 0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_JsonDomParse(benchmark::State& state)
{
    const std::string& text = LevelTexts().json;
    rapidjson::Document check;
    check.Parse(text.data(), text.size());
    if (check.HasParseError() || check["ENTITIES"].Size() != kEntities)
    {
        state.SkipWithError("the generated JSON does not parse");
        return;
    }
    for (auto _ : state)
        ParseJson(text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_JsonInsituParse(benchmark::State& state)
{
    const std::string& text = LevelTexts().json;
    std::vector<char> buffer(text.size() + 1);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::copy(text.begin(), text.end(), buffer.begin());
        buffer[text.size()] = '\0';
        state.ResumeTiming();
        rapidjson::Document document;
        document.ParseInsitu(buffer.data());
        benchmark::DoNotOptimize(document.HasParseError());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_DefBlockVsJson(benchmark::State& state)
{
    const SLevelTexts& texts = LevelTexts();
    std::vector<char> buffer(texts.json.size() + 1);
    double defSeconds = 0.0, jsonSeconds = 0.0, insituSeconds = 0.0;
    for (auto _ : state)
    {
        defSeconds += ParseDefBlock(texts.def);
        jsonSeconds += ParseJson(texts.json);
        insituSeconds += ParseJsonInsitu(buffer, texts.json);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["defblock_ms"] = defSeconds / n * 1e3;
    state.counters["json_ms"] = jsonSeconds / n * 1e3;
    state.counters["json_insitu_ms"] = insituSeconds / n * 1e3;
    // Same content: the time ratios are the comparison.
    state.counters["time_vs_json"] = defSeconds / jsonSeconds;
    state.counters["time_vs_json_insitu"] = defSeconds / insituSeconds;
    state.counters["def_MB"] = static_cast<double>(texts.def.size()) / 1e6;
    state.counters["json_MB"] = static_cast<double>(texts.json.size()) / 1e6;
}
} // namespace

BENCHMARK(BM_DefBlockParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DefBlockShallowParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JsonDomParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JsonInsituParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DefBlockVsJson)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Both parsers free their whole tree every iteration. With the C library's
// default settings that memory goes back to the kernel and the next iteration
// faults every page in again, which on virtual machines costs more than the
// parsing itself and swings from run to run. Keeping freed memory in the
// process measures the parsers, under the same conditions for both.
int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
