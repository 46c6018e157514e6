// setStateInformation with arbitrary bytes: a host may hand back any block.
#include "engine/processor/TamberloProcessor.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::initialiseOnce();
    static auto* processor = new TamberloProcessor();
    processor->setStateInformation(data, (int) size);
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    return 0;
}
