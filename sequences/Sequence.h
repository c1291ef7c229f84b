#pragma once
// CSequence: one scripted scene of a level (a god speaks, a boss is shown, a
// door opens under the camera's eye). The sequence manager owns the level's
// sequences, starts one when the world event of its name arrives and, while
// it runs, steps it at the world's fixed step, draws it once per frame and
// hands it every input event.
//
// Contract:
// - State: 0 idle (never started), 1 running, 2 finished. Start makes it
//   running; the sequence ends itself with Stop; a finished one may be
//   started again, and its Start then re-initialises what it keeps.
// - Init runs once, right after construction, inside the manager; Release
//   frees what Init made: a subclass's destructor calls its own Release first
//   (the base destructor cannot reach the subclass's members any more).
// - OnRestart runs when the heroine restarts at her checkpoint while the
//   sequence runs; by default the scene just stops where it stood.
// - While a running sequence does not allow player input, the player
//   controller ignores the glide, the power action and shots; movement and
//   jumps are the sequence's own business.
// Main thread only.

#include "core/input/InputEvent.h"

#include <cstdint>

class CWorld;
class CSequenceManager;

class CSequence
{
  public:
    enum EState : int32_t
    {
        STATE_IDLE = 0,
        STATE_RUNNING = 1,
        STATE_FINISHED = 2
    };

    explicit CSequence(CWorld* world) : m_world(world) {}
    // Only scenes of a class of their own exist.
    virtual ~CSequence() = 0;
    CSequence(const CSequence&) = delete;
    CSequence& operator=(const CSequence&) = delete;

    virtual void Init() {}
    virtual void Release() {}
    virtual void Draw() {}
    virtual void Update(float /*dt*/) {}
    virtual void Start() { m_state = STATE_RUNNING; }
    virtual void Stop() { m_state = STATE_FINISHED; }
    virtual void OnRestart() { Stop(); }
    // True when the sequence used the event; the event goes on to the other
    // receivers either way.
    virtual bool OnInput(const SInputEvent& /*event*/) { return false; }

    // Wanting the bars restarts their fade from the far end of its range, so
    // they slide in (or out) over the next updates instead of popping.
    void SetShowBars(bool show);
    bool GetShowBars() const { return m_showBars; }
    bool IsPlayerInputAllowed() const { return m_allowPlayerInput; }
    void SetPlayerInputAllowed(bool allow) { m_allowPlayerInput = allow; }
    int32_t GetState() const { return m_state; }
    bool IsRunning() const { return m_state == STATE_RUNNING; }

    // Set by the manager that owns the sequence; null for one standing alone.
    void SetManager(CSequenceManager* manager) { m_manager = manager; }
    CSequenceManager* GetManager() const { return m_manager; }
    CWorld* GetWorld() const { return m_world; }

  protected:
    // The heroine's body leaves the physics world (as when she leaves the
    // active set) so a scene can place her freely, and comes back where she
    // then stands. Nothing happens without a heroine or a body.
    void DetachPlayerBody();
    void AttachPlayerBody();

    int32_t m_state = STATE_IDLE;
    bool m_showBars = true;
    CWorld* m_world;
    float m_stepTimer = 0.0f;
    bool m_allowPlayerInput = false;

  private:
    CSequenceManager* m_manager = nullptr;
};
