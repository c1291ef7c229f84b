#pragma once
// CCinematic: a short 2D film read from a ".cin" file, a timeline of images,
// texts and music on a virtual canvas (the project) fitted to the screen.
//
// Contract:
// - Load releases what the film held, resets it and reads the file; false
//   when the file cannot be read or a list's start times decrease (the lists
//   read so far stay and play). A film whose file cannot be read lasts 0 s,
//   so a caller waiting for IsFinished goes on at once.
// - Update advances the film's clock, starts the segments whose time has
//   come, updates the active ones and drops those that finished; each active
//   list is kept sorted by draw priority (stable). When the film ends, what
//   is still active stops with it.
// - Draw records 2D commands inside a 2D viewport (the letterbox) that the
//   2D renderer applies when it flushes at the end of the frame: background,
//   then the active images, then the active texts.
// - Pause and Resume stop and restart every clock of the film.

#include "sequences/CinematicSegment.h"

#include <memory>
#include <string_view>
#include <vector>

// Where the film sits on the screen, in pixels.
struct SCinematicLayout
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
    float virtualDrawWidth = 0.0f; // width x the engine's width factor
    float drawWidth = 0.0f;
    float drawHeight = 0.0f;
};

class CCinematic final : public CCinematicSegment
{
  public:
    static constexpr int32_t kLanguageJapanese = 0;
    static constexpr int32_t kLanguageEnglish = 1;

    explicit CCinematic(CCinematic* parent = nullptr);
    ~CCinematic() override;

    // The text language (ids of the settings; the GUI's when it exists); set
    // before Load. Texts in Japanese get shorter lines.
    void SetLanguage(int32_t language) { m_language = language; }
    int32_t GetLanguage() const { return m_language; }

    bool Load(std::string_view path);
    // The same from text in memory (name identifies it).
    bool LoadFromMemory(std::string_view name, const void* data, size_t size);

    bool ReadKeys(const CDefBlock& block, float defaultStart) override;
    void Release() override;
    void Reset() override;
    void Update(float dt) override;
    void Draw() override;
    int32_t GetKind() const override { return CinematicFormat::KIND_CINEMATIC; }
    void Pause() override;
    void Resume() override;

    // Fits a project of the given ratio into a screen of width x height
    // pixels whose width counts widthFactor virtual pixels per pixel.
    static SCinematicLayout ComputeLayout(int32_t width, int32_t height, float widthFactor, float projectRatio);
    // Recomputes the layout for the engine's screen (nothing without one).
    void UpdateLayout();

    float GetProjectSizeX() const { return m_project.sizeX; }
    float GetProjectSizeY() const { return m_project.sizeY; }
    float GetProjectRatio() const { return m_ratio; }
    const float* GetBackgroundColor() const { return m_project.background; }
    const SCinematicLayout& GetLayout() const { return m_layout; }

    size_t GetSegmentCount(int32_t kind) const { return m_lists[kind].segments.size(); }
    CCinematicSegment* GetSegment(int32_t kind, size_t index) const
    {
        return index < m_lists[kind].segments.size() ? m_lists[kind].segments[index].get() : nullptr;
    }
    const std::vector<CCinematicSegment*>& GetActive(int32_t kind) const { return m_lists[kind].active; }
    int32_t GetLastStarted(int32_t kind) const { return m_lists[kind].lastStarted; }

  private:
    struct SList
    {
        std::vector<std::unique_ptr<CCinematicSegment>> segments;
        std::vector<CCinematicSegment*> active;
        int32_t lastStarted = -1;
    };
    class CListReader;

    std::unique_ptr<CCinematicSegment> CreateSegment(int32_t kind);
    // Stops every active segment and empties the active lists.
    void StopActive();
    bool LoadBlock(const CDefBlock& block, bool readable);

    CinematicFormat::SProjectKeys m_project;
    float m_ratio = CinematicFormat::kDefaultProjectSizeX / CinematicFormat::kDefaultProjectSizeY;
    SList m_lists[CinematicFormat::kKindCount];
    SCinematicLayout m_layout;
    int32_t m_language = kLanguageEnglish;
};
