#pragma once
// halcyra-preview: renders previews of game data into PNG images from an
// offscreen GL context, for the tool (which links no GL) and for people
// checking their data. Each kind of preview is one subcommand that registers
// itself in the table below, as halcyra-tool's commands do.
#include <cstdint>
#include <string>
#include <vector>

struct SPreviewCommand
{
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv); // argv[0] is the subcommand's name
};

std::vector<SPreviewCommand>& GetPreviewCommands();

struct CPreviewRegistrar
{
    CPreviewRegistrar(const char* name, const char* summary, int (*run)(int, char**))
    {
        GetPreviewCommands().push_back({name, summary, run});
    }
};

// Prints "halcyra-preview: <message>" to stderr and returns 1.
int PreviewError(const std::string& message);

namespace Engine
{
class CEngine;
}

// The memory manager, the file system over the data root, an offscreen
// context of width x height and the engine, as the game starts them (with the
// particle manager). Stop undoes all of it.
class CPreviewSession
{
  public:
    ~CPreviewSession() { Stop(); }
    bool Start(const std::string& dataRoot, uint32_t width, uint32_t height);
    void Stop();
    Engine::CEngine* GetEngine() const { return m_engine; }
    // Reads the frame and writes it as a PNG image.
    bool SaveFrame(const std::string& path);

  private:
    struct SState;
    SState* m_state = nullptr;
    Engine::CEngine* m_engine = nullptr;
};
