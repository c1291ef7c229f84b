// The scripted-input reader (--input) over arbitrary text: whatever it
// accepts is ordered by frame and within the frame limit.

#include "app/platform/ScriptedInput.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CInputScript script;
    std::string error;
    if (!script.Parse(std::string_view(reinterpret_cast<const char*>(data), size), &error))
    {
        if (error.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    uint64_t previous = 0;
    for (const SScriptedInput& event : script.GetEvents())
    {
        if (event.frame < previous || event.frame > CInputScript::kMaxFrame)
            std::abort();
        previous = event.frame;
    }
    return 0;
}
