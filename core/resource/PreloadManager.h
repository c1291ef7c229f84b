#pragma once
// Preload groups: sets of resources kept loaded on purpose (the menu keeps
// its models, graphs, textures, effects and sounds in group 1 from its first
// start until the application shuts down).
//
// Contract:
// - A group holds exactly one reference per resource it lists, however often
//   the resource is added: loading the same list twice adds nothing.
// - The managers are given at construction and may be null; entries of a
//   kind whose manager is missing are skipped like entries that fail to load.
// - Release and destroy give every reference back through its manager, so
//   the managers must outlive the groups (Shutdown before the managers go).
// Main thread only.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class CDefBlock;
class IResourceManager;

enum EPreloadKind : int
{
    PRELOAD_MODELS = 0,
    PRELOAD_ANIMS = 1,
    PRELOAD_TEXTURES = 2,
    PRELOAD_PARTICLES = 3,
    PRELOAD_SOUNDS = 4,
    PRELOAD_KIND_COUNT = 5
};

class CPreloadManager
{
  public:
    // The block names of a preload list file, in load order.
    static const char* const kBlockNames[PRELOAD_KIND_COUNT]; // "MODELS", "ANIMS", ...

    CPreloadManager(IResourceManager* models, IResourceManager* animGraphs, IResourceManager* textures,
                    IResourceManager* particleSystems, IResourceManager* soundEffects);
    ~CPreloadManager();
    CPreloadManager(const CPreloadManager&) = delete;
    CPreloadManager& operator=(const CPreloadManager&) = delete;

    // Creates group 1. Always true.
    bool Init();
    // A new empty group; ids count up from 1.
    int CreateGroup();
    // Acquires every FILE of the list's kind blocks into the group, kind by
    // kind in block order, in text order within a kind. False only when the
    // group does not exist; failed entries are skipped.
    bool LoadList(const CDefBlock& list, int group);
    // LoadList of a definition-block file; false also when it cannot be read.
    bool LoadListFile(std::string_view path, int group);
    // Adds one resource to a group; true when the group now holds it.
    bool Acquire(EPreloadKind kind, std::string_view path, int group);
    bool AcquireModel(std::string_view path, int group) { return Acquire(PRELOAD_MODELS, path, group); }
    bool AcquireAnimGraph(std::string_view path, int group) { return Acquire(PRELOAD_ANIMS, path, group); }
    bool AcquireTexture(std::string_view path, int group) { return Acquire(PRELOAD_TEXTURES, path, group); }
    bool AcquireParticleSystem(std::string_view path, int group)
    {
        return Acquire(PRELOAD_PARTICLES, path, group);
    }
    bool AcquireSound(std::string_view path, int group) { return Acquire(PRELOAD_SOUNDS, path, group); }
    // Gives back every reference of the group; the group stays, empty.
    void ReleaseGroupContents(int group);
    void DestroyGroup(int group);
    // Releases and deletes every group and restarts the id counter.
    void Shutdown();

    // The handles a group lists for a kind (empty for an unknown group).
    const std::vector<int32_t>& GetHandles(int group, EPreloadKind kind) const;
    size_t GetGroupCount() const { return m_groups.size(); }

  private:
    struct SGroup
    {
        int id;
        std::vector<int32_t> handles[PRELOAD_KIND_COUNT];
    };

    SGroup* FindGroup(int id) const;
    void ReleaseContents(SGroup& group);

    IResourceManager* m_managers[PRELOAD_KIND_COUNT];
    std::vector<std::unique_ptr<SGroup>> m_groups;
    int m_lastId = 0;
};
