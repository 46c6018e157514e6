// Loading a preset file with arbitrary content: preset files are shared between users.
#include "engine/files/Presets.h"
#include "engine/processor/TamberloProcessor.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::initialiseOnce();
    static auto* processor = new TamberloProcessor();
    const auto file = getUserPresetFolder().getChildFile("fuzzed.tbpreset");
    file.replaceWithData(data, size);
    processor->loadPreset("fuzzed");
    return 0;
}
