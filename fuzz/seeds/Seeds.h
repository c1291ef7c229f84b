#pragma once
// fuzz-seeds writes each fuzz target's seed corpus with our own writers. A
// seed file registers a writer for one target:
//
//   static void WritePakSeeds(CSeedWriter& out) { out.Add("two-entries", bytes); }
//   HALCYRA_FUZZ_SEEDS("pak_fuzz", WritePakSeeds);

#include <cstdint>
#include <string>
#include <vector>

class CSeedWriter
{
public:
    explicit CSeedWriter(std::string folder) : m_folder(std::move(folder)) {}
    void Add(const std::string& name, const std::string& bytes);
    void Add(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        Add(name, std::string(bytes.begin(), bytes.end()));
    }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
};

struct SSeedSet
{
    const char* target;
    void (*write)(CSeedWriter&);
};
std::vector<SSeedSet>& GetSeedSets();

struct CSeedRegistrar
{
    CSeedRegistrar(const char* target, void (*write)(CSeedWriter&)) { GetSeedSets().push_back({target, write}); }
};
#define HALCYRA_SEED_CONCAT2(a, b) a##b
#define HALCYRA_SEED_CONCAT(a, b) HALCYRA_SEED_CONCAT2(a, b)
#define HALCYRA_FUZZ_SEEDS(target, fn) static CSeedRegistrar HALCYRA_SEED_CONCAT(s_seeds, __LINE__)(target, fn)
