/*
 * Keeps groups of preloaded resources across five resource managers. Each group holds at most one
 * reference per handle, so a whole group can be let go at once. Groups have increasing integer
 * ids, and Init creates the first. A list block names the files to acquire into a group for each
 * kind. ReleaseGroupContents, DestroyGroup and Shutdown give the references back.
 */
#include "core/resource/PreloadManager.h"

#include "core/defblock/DefBlock.h"
#include "core/resource/ResourceManager.h"

#include <algorithm>

// Indexed by EPreloadKind, in the same order as the managers passed to the constructor.
const char* const CPreloadManager::kBlockNames[PRELOAD_KIND_COUNT] = {"MODELS", "ANIMS", "TEXTURES",
                                                                      "PARTICLES", "SOUNDS"};

CPreloadManager::CPreloadManager(IResourceManager* models, IResourceManager* animGraphs,
                                 IResourceManager* textures, IResourceManager* particleSystems,
                                 IResourceManager* soundEffects)
    : m_managers{models, animGraphs, textures, particleSystems, soundEffects}
{
}

CPreloadManager::~CPreloadManager()
{
    Shutdown();
}

bool CPreloadManager::Init()
{
    CreateGroup();
    return true;
}

int CPreloadManager::CreateGroup()
{
    auto group = std::make_unique<SGroup>();
    // Ids are not reused until Shutdown resets the counter, so a destroyed group's id finds
    // nothing.
    group->id = ++m_lastId;
    m_groups.push_back(std::move(group));
    return m_lastId;
}

CPreloadManager::SGroup* CPreloadManager::FindGroup(int id) const
{
    for (const auto& group : m_groups)
        if (group->id == id) return group.get();
    return nullptr;
}

bool CPreloadManager::LoadList(const CDefBlock& list, int group)
{
    if (!FindGroup(group)) return false;
    for (int kind = 0; kind < PRELOAD_KIND_COUNT; ++kind)
    {
        CDefBlock block = list.GetChild(kBlockNames[kind]);
        uint32_t count = block.GetChildCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            const char* path = block.GetChildAt(i).GetString("FILE", nullptr);
            // Entries without FILE and files that fail to load are skipped; only an unknown group
            // makes the call fail.
            if (path) Acquire(static_cast<EPreloadKind>(kind), path, group);
        }
    }
    return true;
}

bool CPreloadManager::LoadListFile(std::string_view path, int group)
{
    CDefBlock list;
    // The group is checked first, so the list file is never read for an unknown group.
    return FindGroup(group) && list.LoadFile(path, -1) && LoadList(list, group);
}

bool CPreloadManager::Acquire(EPreloadKind kind, std::string_view path, int group)
{
    SGroup* target = kind >= 0 && kind < PRELOAD_KIND_COUNT ? FindGroup(group) : nullptr;
    IResourceManager* manager = target ? m_managers[kind] : nullptr;
    if (!manager) return false;
    std::vector<int32_t>& handles = target->handles[kind];
    int32_t handle = manager->Find(path);
    // Example: acquiring one path twice into a group records it once. Acquiring it into a second
    // group adds a reference and an entry there.
    if (handle == -1)
    {
        handle = manager->Acquire(path);
        if (handle != -1) handles.push_back(handle);
    }
    else if (std::find(handles.begin(), handles.end(), handle) == handles.end())
    {
        manager->AddRef(handle);
        handles.push_back(handle);
    }
    return handle != -1;
}

void CPreloadManager::ReleaseContents(SGroup& group)
{
    for (int kind = 0; kind < PRELOAD_KIND_COUNT; ++kind)
    {
        for (int32_t handle : group.handles[kind])
            m_managers[kind]->Release(handle);
        // Clearing the list means a later release of the same group does not release these handles
        // again.
        group.handles[kind].clear();
    }
}

void CPreloadManager::ReleaseGroupContents(int group)
{
    if (SGroup* target = FindGroup(group)) ReleaseContents(*target);
}

void CPreloadManager::DestroyGroup(int group)
{
    auto it =
        std::find_if(m_groups.begin(), m_groups.end(), [group](const auto& g) { return g->id == group; });
    if (it == m_groups.end()) return;
    ReleaseContents(**it);
    m_groups.erase(it);
}

void CPreloadManager::Shutdown()
{
    for (auto& group : m_groups)
        ReleaseContents(*group);
    m_groups.clear();
    m_lastId = 0;
}

const std::vector<int32_t>& CPreloadManager::GetHandles(int group, EPreloadKind kind) const
{
    // An unknown group or kind gets a shared empty list, so a reference can always be returned.
    static const std::vector<int32_t> kNone;
    SGroup* target = kind >= 0 && kind < PRELOAD_KIND_COUNT ? FindGroup(group) : nullptr;
    return target ? target->handles[kind] : kNone;
}
