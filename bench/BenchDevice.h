#pragma once
// One engine for a whole benchmark run: an offscreen GL context (run under a
// display, xvfb-run -a with Mesa), the file system over a throwaway data root
// holding what initialisation needs (the two gradients and a small debug
// font; no shader sources, so shaders are masked off), and the initialised
// engine. engine stays null when any step fails; the benchmarks then skip.

#include "core/filesystem/FileSystem.h"
#include "engine/EngineManagers.h"
#include "engine/device/OffscreenContext.h"
#include "tools/assetlib/FontWriter.h"
#include "tools/assetlib/TexWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct SBenchDevice
{
    Engine::COffscreenContext context;
    Engine::CEngine* engine = nullptr;
    std::string root;

    explicit SBenchDevice(const char* program, uint32_t size = 64)
    {
        char templ[] = "/tmp/halcyra-bench-XXXXXX";
        if (!mkdtemp(templ)) return;
        root = templ;
        std::filesystem::create_directories(root + "/DataPC/Textures/FX");
        std::filesystem::create_directories(root + "/DataPC/Fonts");
        std::vector<uint8_t> pixels(16, 255);
        STexLayout layout;
        layout.width = 4;
        layout.height = 1;
        Write("Textures/FX/Gradient.tex", BuildTex(layout, pixels.data(), pixels.size()));
        Write("Textures/FX/GradientDOF.tex", BuildTex(layout, pixels.data(), pixels.size()));
        std::string ascii;
        for (char c = ' '; c <= '~'; ++c)
            if (c != '#') ascii += c;
        Write("Fonts/Arial16.fnt", BuildFnt(MakeTestFontLayout(ascii.c_str())));
        std::string error;
        if (!context.Create(size, size, &error))
        {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            return;
        }
        CFileSystem::SConfig config;
        config.dataRoot = root;
        if (!CFileSystem::Create(config)) return;
        engine = Engine::CreateEngine();
        Engine::SEngineConfig engineConfig;
        engineConfig.width = engineConfig.height = size;
        engineConfig.capabilityMask = Engine::CAP_MULTITEXTURE; // no shader files needed
        if (!engine->Init(engineConfig)) engine = nullptr;
    }
    ~SBenchDevice()
    {
        Engine::CEngine::Destroy();
        CFileSystem::Destroy();
        context.Destroy();
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    // A file under the data root's DataPC/ folder.
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        std::filesystem::path path = root + "/DataPC/" + relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};
