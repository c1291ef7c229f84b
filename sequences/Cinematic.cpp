#include "sequences/Cinematic.h"

#include "core/defblock/DefBlock.h"
#include "engine/device/Engine.h"
#include "engine/draw2d/2DRenderer.h"
#include "sequences/CinematicImage.h"
#include "sequences/CinematicMusic.h"
#include "sequences/CinematicText.h"
#include "ui/GUIManager.h"

#include <cmath>

using namespace CinematicFormat;

// Creates each listed block as a segment of this film and appends it.
class CCinematic::CListReader final : public IListReader
{
  public:
    explicit CListReader(CCinematic* cinematic) : m_cinematic(cinematic) {}
    void ReadSegment(int32_t kind, const CDefBlock& block, float defaultStart, float* start,
                     float* duration) override
    {
        std::unique_ptr<CCinematicSegment> segment = m_cinematic->CreateSegment(kind);
        // A segment that fails its own keys (music that cannot play, a label
        // that cannot be made) still takes its place on the timeline.
        segment->ReadKeys(block, defaultStart);
        *start = segment->GetStartTime();
        *duration = segment->GetDuration();
        m_cinematic->m_lists[kind].segments.push_back(std::move(segment));
    }

  private:
    CCinematic* m_cinematic;
};

CCinematic::CCinematic(CCinematic* parent) : CCinematicSegment(parent)
{
    if (const CGUIManager* gui = CGUIManager::Get()) m_language = gui->GetLanguage();
}

CCinematic::~CCinematic()
{
    CCinematic::Release();
}

std::unique_ptr<CCinematicSegment> CCinematic::CreateSegment(int32_t kind)
{
    switch (kind)
    {
    case KIND_TEXT:
        return std::make_unique<CCinematicText>(this);
    case KIND_IMAGE:
        return std::make_unique<CCinematicImage>(this);
    default:
        return std::make_unique<CCinematicMusic>(this);
    }
}

bool CCinematic::Load(std::string_view path)
{
    CDefBlock block;
    const bool readable = block.LoadFile(path);
    return LoadBlock(block, readable);
}

bool CCinematic::LoadFromMemory(std::string_view name, const void* data, size_t size)
{
    CDefBlock block;
    const bool readable = block.LoadFromMemory(name, data, size);
    return LoadBlock(block, readable);
}

bool CCinematic::LoadBlock(const CDefBlock& block, bool readable)
{
    Release();
    Reset();
    if (!readable)
    {
        // Nothing to play: the film is over before it starts, so whoever waits
        // for it goes on at once instead of watching a blank screen.
        m_keys = SSegmentKeys();
        SetDuration(0.0f);
        CCinematicSegment::Reset();
        return false;
    }
    return ReadKeys(block, 0.0f);
}

bool CCinematic::ReadKeys(const CDefBlock& block, float defaultStart)
{
    CCinematicSegment::ReadKeys(block, defaultStart);
    ReadProjectKeys(block, &m_project);
    m_ratio = m_project.sizeX / m_project.sizeY;

    CListReader reader(this);
    float largestEnd = 0.0f;
    const bool valid = ReadLists(block, &reader, &largestEnd);
    if (valid && !IsDurationGiven()) SetDuration(largestEnd);
    for (SList& list : m_lists)
        list.active.reserve(list.segments.size());
    UpdateLayout();
    m_loaded = valid;
    return valid;
}

void CCinematic::Release()
{
    for (SList& list : m_lists)
    {
        list.active.clear();
        list.segments.clear();
        list.lastStarted = -1;
    }
    CCinematicSegment::Release();
}

void CCinematic::Reset()
{
    for (SList& list : m_lists)
    {
        for (auto& segment : list.segments)
            segment->Reset();
        list.active.clear();
        list.lastStarted = -1;
    }
    CCinematicSegment::Reset();
}

void CCinematic::Update(float dt)
{
    CCinematicSegment::Update(dt);
    if (IsFinished())
    {
        // The film may end before its segments do (a DURATION shorter than
        // its lists): what is still active stops with it, so no music plays
        // on while the owner holds a finished film.
        StopActive();
        return;
    }
    for (SList& list : m_lists)
    {
        const int32_t count = static_cast<int32_t>(list.segments.size());
        while (list.lastStarted + 1 < count && list.segments[list.lastStarted + 1]->GetStartTime() <= m_elapsed)
        {
            CCinematicSegment* segment = list.segments[++list.lastStarted].get();
            segment->OnStart();
            list.active.push_back(segment);
        }
        size_t kept = 0;
        for (size_t i = 0; i < list.active.size(); ++i)
        {
            CCinematicSegment* segment = list.active[i];
            segment->Update(dt);
            if (segment->IsFinished())
                segment->OnStop();
            else
                list.active[kept++] = segment;
        }
        list.active.resize(kept);
        // Insertion sort: stable, in place, and the lists are short and
        // nearly sorted from one frame to the next.
        for (size_t i = 1; i < list.active.size(); ++i)
        {
            CCinematicSegment* segment = list.active[i];
            size_t j = i;
            for (; j > 0 && list.active[j - 1]->GetDrawPriority() > segment->GetDrawPriority(); --j)
                list.active[j] = list.active[j - 1];
            list.active[j] = segment;
        }
    }
}

void CCinematic::StopActive()
{
    for (SList& list : m_lists)
    {
        for (CCinematicSegment* segment : list.active)
            segment->OnStop();
        list.active.clear();
    }
}

SCinematicLayout CCinematic::ComputeLayout(int32_t width, int32_t height, float widthFactor, float projectRatio)
{
    SCinematicLayout layout;
    if (width <= 0 || height <= 0 || !(widthFactor > 0.0f) || !(projectRatio > 0.0f) || std::isinf(projectRatio))
        return layout;
    const float w = float(width);
    const float h = float(height);
    const float r = w * widthFactor / h;
    const float p = projectRatio;
    if (r <= p)
    {
        // Wider project than screen: full width, bars above and below.
        layout.x = 0;
        layout.y = static_cast<int32_t>(h * (1.0f - r / p) / 2.0f);
        layout.width = width;
        layout.height = static_cast<int32_t>(h * r / p);
    }
    else
    {
        // Narrower project: full height, bars left and right.
        layout.x = static_cast<int32_t>((1.0f - p / r) * w / 2.0f);
        layout.y = 0;
        layout.width = static_cast<int32_t>(w * p / r);
        layout.height = height;
    }
    layout.drawWidth = float(layout.width);
    layout.drawHeight = float(layout.height);
    layout.virtualDrawWidth = layout.drawWidth * widthFactor;
    return layout;
}

void CCinematic::UpdateLayout()
{
    Engine::CEngine* engine = Engine::CEngine::Get();
    if (!engine) return;
    m_layout = ComputeLayout(static_cast<int32_t>(engine->GetScreenWidth()),
                             static_cast<int32_t>(engine->GetScreenHeight()), engine->GetWidthFactor(), m_ratio);
}

void CCinematic::Draw()
{
    Engine::CEngine* engine = Engine::CEngine::Get();
    Engine::C2DRenderer* renderer = engine ? engine->Get2DRenderer() : nullptr;
    if (!renderer) return;
    UpdateLayout();
    // The 2D renderer draws when it flushes at the end of the frame, long
    // after this returns: the letterbox has to travel with its commands.
    Engine::SViewport viewport;
    viewport.x = m_layout.x;
    viewport.y = m_layout.y;
    viewport.width = m_layout.width;
    viewport.height = m_layout.height;
    viewport.minZ = m_layout.minZ;
    viewport.maxZ = m_layout.maxZ;
    renderer->PushViewport2D(viewport);

    const float screenWidth = float(engine->GetScreenWidth()) * engine->GetWidthFactor();
    const float screenHeight = float(engine->GetScreenHeight());
    const Engine::SColor background{m_project.background[0], m_project.background[1], m_project.background[2],
                            m_project.background[3] * m_effectiveAlpha};
    renderer->AddRectBlend(Math::SVector2{0.0f, 0.0f}, Math::SVector2{screenWidth, screenHeight}, background,
                           kBlendSrcAlpha, kBlendInvSrcAlpha);
    if (!IsFinished())
    {
        for (CCinematicSegment* image : m_lists[KIND_IMAGE].active)
            image->Draw();
        for (CCinematicSegment* text : m_lists[KIND_TEXT].active)
            text->Draw();
    }
    renderer->PopViewport2D();
}

void CCinematic::Pause()
{
    for (SList& list : m_lists)
        for (auto& segment : list.segments)
            segment->Pause();
    CCinematicSegment::Pause();
}

void CCinematic::Resume()
{
    for (SList& list : m_lists)
        for (auto& segment : list.segments)
            segment->Resume();
    CCinematicSegment::Resume();
}
