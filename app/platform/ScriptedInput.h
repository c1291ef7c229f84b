#pragma once
// Scripted input (--input) and its recording (--record), one event a line:
//
//   FRAME key-down CODE      FRAME key-up CODE       CODE: game key code 0..511
//   FRAME mouse-down BUTTON  FRAME mouse-up BUTTON   BUTTON: 0 left, 1 right, 2 middle
//   FRAME mouse-move X Y                             window pixels
//
// FRAME counts the frames of the whole run from 0. Scripted events enter
// where the window callbacks deliver input, as if the window had focus, at
// the start of their frame, in file order within a frame. Blank lines and
// lines starting with '#' are ignored. A script is untrusted: any malformed
// line rejects the whole script with a message naming the line.

#include "app/platform/WindowCallbacks.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

enum EScriptedInputKind : int
{
    SCRIPTED_KEY_DOWN,
    SCRIPTED_KEY_UP,
    SCRIPTED_MOUSE_DOWN,
    SCRIPTED_MOUSE_UP,
    SCRIPTED_MOUSE_MOVE
};

struct SScriptedInput
{
    uint64_t frame;
    EScriptedInputKind kind;
    int32_t code; // key code or button
    double x, y;  // mouse-move only
};

class CInputScript
{
  public:
    static constexpr uint64_t kMaxFrame = 1000000000000ull;
    static constexpr size_t kMaxFileSize = 64u << 20;

    bool Load(const std::string& path, std::string* error);
    bool Parse(std::string_view text, std::string* error);

    // Delivers the events of every frame up to this one that have not been
    // delivered yet, to the callbacks the window delivers to.
    void DeliverFrame(uint64_t frame, const SWindowCallbacks& callbacks);

    const std::vector<SScriptedInput>& GetEvents() const { return m_events; }

  private:
    std::vector<SScriptedInput> m_events; // sorted by frame, file order kept within a frame
    size_t m_next = 0;
};

class CInputRecorder
{
  public:
    CInputRecorder() = default;
    ~CInputRecorder() { Close(); }
    CInputRecorder(const CInputRecorder&) = delete;
    CInputRecorder& operator=(const CInputRecorder&) = delete;

    bool Open(const std::string& path);
    // False when a write failed.
    bool Close();

    // The frame at whose start a replay should deliver what arrives now: the
    // current frame before its tick, the next one once the frame is drawn
    // (the window delivers input while presenting it).
    void SetFrame(uint64_t frame) { m_frame = frame; }
    void RecordKey(int32_t code, bool down);
    void RecordMouseButton(int button, bool down);
    void RecordMouseMove(double x, double y);

  private:
    FILE* m_file = nullptr;
    uint64_t m_frame = 0;
    bool m_failed = false;
};

// The text of one scripted event, as the recorder writes it (no line end).
std::string FormatScriptedInput(const SScriptedInput& input);
