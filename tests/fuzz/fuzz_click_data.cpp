// Stored click data from a state: the first byte says whether the rest is taken as the Base64
// text itself or as the FLAC stream the text would carry.
#include "engine/files/ClickData.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::initialiseOnce();
    if (size < 1)
        return 0;
    const bool asText = (data[0] & 1) != 0;
    const float scale = (data[0] & 2) != 0 ? 1.0f : 3.5f;
    juce::String text;
    if (asText)
        text = juce::String::fromUTF8((const char*) data + 1, (int) size - 1);
    else
        text = juce::Base64::toBase64(data + 1, size - 1);
    auto click = decodeClickData(text, scale, "fuzzed");
    if (click != nullptr)
    {
        float scaleOut = 0.0f;
        encodeClickData(*click, scaleOut);
    }
    return 0;
}
