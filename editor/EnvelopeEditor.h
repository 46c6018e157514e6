#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TamberloProcessor;

// The curve area of the window. This stand-in holds the place and the interface the window uses
// until the curve editor itself lands.
class EnvelopeEditor : public juce::Component
{
public:
    explicit EnvelopeEditor(TamberloProcessor& p) : processor(p) {}

    void setCurveIndex(int index) { curveIndex = index; }
    int getCurveIndex() const { return curveIndex; }
    void syncFromProcessor() {}
    void setWaveform(const juce::AudioBuffer<float>&, float /*lengthSeconds*/, double /*sampleRate*/) {}

private:
    TamberloProcessor& processor;
    int curveIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EnvelopeEditor)
};
