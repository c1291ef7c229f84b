// Writes every registered seed corpus into OUT/<target>/.

#include "fuzz/seeds/Seeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

// Runs every writer registered through HALCYRA_FUZZ_SEEDS, each into OUT/<target>, creating
// folders as needed. GetSeedSets keeps the list in a function-local static, so registrars in any
// file can append to it during static initialisation, whatever the order in which files are
// initialised.
std::vector<SSeedSet>& GetSeedSets()
{
    static std::vector<SSeedSet> sets;
    return sets;
}

void CSeedWriter::Add(const std::string& name, const std::string& bytes)
{
    std::ofstream out(m_folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz-seeds OUT\n");
        return 1;
    }
    for (const SSeedSet& set : GetSeedSets())
    {
        std::string folder = std::string(argv[1]) + "/" + set.target;
        std::filesystem::create_directories(folder);
        CSeedWriter writer(folder);
        set.write(writer);
    }
    return 0;
}
