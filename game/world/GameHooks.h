#pragma once
// The parts of play that live above the world or beside it, as the world's
// entities and the player controller see them: the sequence manager (its
// flags, message box and dialog line), the music director, the in-game
// panels, and the small contracts between the heroine and the props she
// touches. The classes behind them live in sequences/, ui/ and game/; the
// world only holds pointers, so that a world without them (a tool, a test)
// runs with every call skipped.

#include "core/math/Vector.h"
#include "game/world/WorldEvent.h"

#include <cstdint>
#include <memory>
#include <string>

class CWorld;

// The level's scripted scenes and the on-screen furniture they share. The
// world creates one through the installed maker in Init, advances it at each
// fixed step before the entities and draws it once per frame.
class IWorldSequences : public IWorldEventReceiver
{
  public:
    struct SMessageState
    {
        bool active = false;
        std::string key;
        int32_t id = -1;
        float elapsed = 0;
        float duration = 0;
    };

    virtual bool Init(CWorld* world) = 0;
    virtual void Release() = 0;
    virtual void CreateSequences(int32_t levelId) = 0;
    virtual void Update(float dt) = 0;
    virtual void Draw() = 0;
    virtual bool StartSequence(const std::string& name) = 0;
    virtual bool IsSequenceRunning() const = 0;
    virtual bool IsPlayerInputAllowed() const = 0;
    // Message box: text looked up by key, or given already filled in.
    virtual void ShowMessage(const std::string& textKey, int32_t id, float duration) = 0;
    virtual void ShowMessageText(const std::string& textKey, const std::u16string& text, int32_t id,
                                 float duration) = 0;
    virtual void HideMessage() = 0;
    virtual const SMessageState& GetMessageState() const = 0;
    // Dialog line at the bottom of the screen, typed a character at a time.
    virtual void ShowDialog(const std::string& textKey) = 0;
    virtual void HideDialog() = 0;
    virtual bool IsDialogComplete() const = 0;
    virtual void CompleteDialog() = 0;
};

using WorldSequencesMaker = std::unique_ptr<IWorldSequences> (*)();
// Installed by the application; without one a world has no sequences.
void SetWorldSequencesMaker(WorldSequencesMaker maker);
WorldSequencesMaker GetWorldSequencesMaker();

// The level's music, as triggers see it ("PLAY_LIST" prepares a list).
class IMusicDirector
{
  public:
    virtual ~IMusicDirector() = default;
    virtual void PrepareList(const std::string& list) = 0;
};

// The level camera, as entities and scenes drive it: they shake it, fix it on
// a point and give it back, and change its distance, smoothing, volume use
// and limits for a while.
class ILevelCamera
{
  public:
    virtual ~ILevelCamera() = default;
    // length seconds; amount the roll (radians) at one unit from the centre;
    // frequency in Hz; centre null: the followed entity's focus point.
    virtual void Shake(float length, float amount, float frequency, const Math::SVector3* centre, bool sound) = 0;
    virtual void SetFixedMode(const Math::SVector3& point) = 0;
    virtual void SetFollowMode() = 0;
    virtual void SetBaseDistance(float distance) = 0;
    virtual float GetBaseDistance() const = 0;
    virtual void SetSmoothing(const Math::SVector3& smoothing) = 0;
    virtual const Math::SVector3& GetSmoothing() const = 0;
    virtual void SetVolumesEnabled(bool on) = 0;
    virtual void SetMinX(float value) = 0;
    virtual void SetMinY(float value) = 0;
    virtual void SetMaxX(float value) = 0;
};

// The in-game panels entities show: the level banner's "LevelInfo" panel.
class IGamePanels
{
  public:
    virtual ~IGamePanels() = default;
    // Fades the panel in (over 0.4 s) with the level's title and "found/total".
    virtual void ShowLevelInfo(int32_t level, int32_t found, int32_t total) = 0;
    virtual void HideLevelInfo() = 0;
    virtual bool IsLevelInfoShowing() const = 0;
};

// What the heroine asks of the props she touches, and they of her.
class ICheckpointOwner
{
  public:
    virtual ~ICheckpointOwner() = default;
    virtual void SetCheckpoint(const Math::SVector3& point) = 0;
};

class IPickUp // a power-up (type 3)
{
  public:
    enum EKind
    {
        KIND_NONE = 0,
        KIND_TREASURE = 1,
        KIND_HEALTH = 2
    };
    virtual ~IPickUp() = default;
    virtual int32_t GetKind() const = 0;
    virtual int32_t GetTreasureId() const = 0;
    // Already found in the saved game: its pick-up sends no text.
    virtual bool IsSilent() const = 0;
};

class ICheckpointAltar // a checkpoint altar (type 4)
{
  public:
    virtual ~ICheckpointAltar() = default;
    virtual bool IsActive() const = 0;
    virtual void SetActive(bool active) = 0;
};

class IPressable // a switch the drag power presses
{
  public:
    virtual ~IPressable() = default;
    virtual void Press() = 0;
};

// Non-owning pointers the game mode sets on the world for the level's life.
struct SGameHooks
{
    ILevelCamera* camera = nullptr; // the level camera sets itself when it attaches
    IMusicDirector* music = nullptr;
    IGamePanels* panels = nullptr;
};
