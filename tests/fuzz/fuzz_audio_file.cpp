// Reading a user's audio file of any of the supported types, with arbitrary content.
#include "engine/processor/TamberloProcessor.h"
#include "tests/fuzz/FuzzFormats.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::initialiseOnce();
    // Byte 0 chooses the file type, so an empty input has nothing to test.
    if (size < 1)
        return 0;
    // Made once and kept across runs, so each input reuses the same processor.
    static auto* processor = new TamberloProcessor();
    // The modulo maps any byte value to a valid extension index.
    const auto extension = fuzz_formats::audioExtensions[data[0] % fuzz_formats::numAudioExtensions];
    const auto file = fuzz_support::scratchFolder().getChildFile(juce::String("input") + extension);
    // The remaining bytes become the file's content, replacing the previous run's file.
    file.replaceWithData(data + 1, size - 1);

    juce::AudioBuffer<float> mono;
    double rate = 44100.0;
    juce::String name;
    processor->loadAudioFileMono(file, mono, rate, name);
    // The same file is then read again through the click loader.
    processor->loadClickFile(file);
    return 0;
}
