// Preload lists over arbitrary text, loaded into groups as the menu does,
// against managers that count every reference. A group must hold each
// resource once however often it is listed, every reference handed out must
// come back exactly once, and nothing may be released that was not acquired.

#include "core/defblock/DefBlock.h"
#include "core/resource/PreloadManager.h"
#include "core/resource/ResourceManager.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
// Names holding '!' fail to load, so failed entries are mixed in.
class CCountingManager final : public IResourceManager
{
  public:
    // Returns -1 for empty names and names holding '!'. Otherwise it reuses the name's handle
    // while that handle still has references, or appends a new slot, then adds one reference. A
    // name whose count has fallen to zero therefore gets a new handle: "a" acquired twice is
    // handle 0 with count 2, released twice, then acquired again as handle 1.
    int32_t Acquire(std::string_view name) override
    {
        if (name.empty() || name.find('!') != std::string_view::npos) return -1;
        int32_t handle = Find(name);
        if (handle == -1)
        {
            handle = static_cast<int32_t>(m_counts.size());
            m_names[std::string(name)] = handle;
            m_counts.push_back(0);
        }
        ++m_counts[static_cast<size_t>(handle)];
        return handle;
    }
    int32_t Find(std::string_view name) const override
    {
        auto it = m_names.find(std::string(name));
        // The name stays in the map after its last release, but Find reports it absent once its
        // count is zero.
        return it == m_names.end() || m_counts[static_cast<size_t>(it->second)] == 0 ? -1 : it->second;
    }
    int32_t AddRef(int32_t handle) override
    {
        // Aborts on a handle that is out of range or already at zero, so a double release or the
        // release of something never acquired stops the run.
        if (!Live(handle)) std::abort();
        return ++m_counts[static_cast<size_t>(handle)];
    }
    int32_t Release(int32_t handle) override
    {
        if (!Live(handle)) std::abort();
        return --m_counts[static_cast<size_t>(handle)];
    }
    IManagedResource* GetResource(int32_t) const override { return nullptr; }
    bool Init() override { return true; }
    void Shutdown() override {}

    // Dead handles count as 0, so CheckGroups can compare any handle a group reports.
    int32_t Count(int32_t handle) const { return Live(handle) ? m_counts[static_cast<size_t>(handle)] : 0; }
    bool AllReleased() const
    {
        return std::all_of(m_counts.begin(), m_counts.end(), [](int32_t c) { return c == 0; });
    }

  private:
    // A handle is live only while it is in range and its count is above zero.
    bool Live(int32_t handle) const
    {
        return handle >= 0 && static_cast<size_t>(handle) < m_counts.size() && m_counts[static_cast<size_t>(handle)] > 0;
    }
    std::map<std::string, int32_t> m_names;
    std::vector<int32_t> m_counts;
};

// For each kind, aborts if one group reports a handle twice, then requires the manager's count for
// each handle to equal the number of groups holding it: one reference per group per resource.
void CheckGroups(const CPreloadManager& preload, const CCountingManager* managers, const int* groups, int groupCount)
{
    for (int kind = 0; kind < PRELOAD_KIND_COUNT; ++kind)
    {
        // Maps each handle to how many of the checked groups hold it, rebuilt for each kind.
        std::map<int32_t, int32_t> held;
        for (int g = 0; g < groupCount; ++g)
        {
            std::vector<int32_t> handles = preload.GetHandles(groups[g], static_cast<EPreloadKind>(kind));
            // Sorting puts equal handles next to each other, so adjacent_find finds any duplicate.
            std::sort(handles.begin(), handles.end());
            if (std::adjacent_find(handles.begin(), handles.end()) != handles.end()) std::abort();
            for (int32_t h : handles)
                ++held[h];
        }
        for (const auto& [handle, count] : held)
            if (managers[kind].Count(handle) != count) std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDefBlock list;
    if (!list.LoadFromMemory("fuzz.txt", data, size, -1)) return 0;
    // The managers outlive the preload manager's scope, so the counts can still be checked after
    // its destructor has run.
    CCountingManager managers[PRELOAD_KIND_COUNT];
    {
        CPreloadManager preload(&managers[0], &managers[1], &managers[2], &managers[3], &managers[4]);
        preload.Init();
        // Group 1 must accept a list right after Init; the second group comes from CreateGroup.
        int groups[2] = {1, preload.CreateGroup()};
        if (!preload.LoadList(list, 1) || !preload.LoadList(list, groups[1])) std::abort();
        CheckGroups(preload, managers, groups, 2);
        // Loading a list again adds nothing.
        std::vector<int32_t> before[PRELOAD_KIND_COUNT];
        for (int kind = 0; kind < PRELOAD_KIND_COUNT; ++kind)
            before[kind] = preload.GetHandles(1, static_cast<EPreloadKind>(kind));
        // Reloading the same list into group 1 must leave its handles unchanged, so repeated
        // entries are not acquired again.
        if (!preload.LoadList(list, 1)) std::abort();
        for (int kind = 0; kind < PRELOAD_KIND_COUNT; ++kind)
            if (preload.GetHandles(1, static_cast<EPreloadKind>(kind)) != before[kind]) std::abort();
        CheckGroups(preload, managers, groups, 2);
        // A group id one past the created group must be refused.
        if (preload.LoadList(list, groups[1] + 1)) std::abort();
        // Group 1 and the emptied group are both checked again. Every handle either still reports
        // must match the counts.
        preload.ReleaseGroupContents(groups[1]);
        CheckGroups(preload, managers, groups, 2);
        // After group 1 is destroyed, only the second group is checked.
        preload.DestroyGroup(1);
        CheckGroups(preload, managers, groups + 1, 1);
    }
    // Once the preload manager's scope has ended, every reference in every manager must be back at
    // zero.
    for (const CCountingManager& manager : managers)
        if (!manager.AllReleased()) std::abort();
    return 0;
}
