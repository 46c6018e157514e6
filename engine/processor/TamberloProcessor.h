#pragma once

#include "engine/dsp/ClickSample.h"
#include "engine/dsp/Envelope.h"
#include "engine/analysis/KickAnalysis.h"
#include "engine/dsp/Parameters.h"
#include "engine/dsp/SynthEngine.h"
#include "engine/processor/ReleaseQueue.h"
#include "engine/processor/UndoSnapshot.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

using EnvelopeSetPtr = std::shared_ptr<const EnvelopeSet>;

// The plug-in's audio processor: owns the parameters, the published curves, the two engines and
// the click sample, and renders the kick on every MIDI note-on.
class TamberloProcessor : public juce::AudioProcessor,
                          public juce::AudioProcessorValueTreeState::Listener,
                          private juce::AsyncUpdater,
                          private juce::Timer
{
public:
    TamberloProcessor();
    ~TamberloProcessor() override;

    const juce::String getName() const override { return "Vellmor"; }
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    // Audio thread: allocates and frees nothing, waits on no lock, touches no file.
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    double getTailLengthSeconds() const override { return 3.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    // The editor window (defined with the editor, in editor/TamberloEditor.cpp).
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // The one program carries the product's name: hosts list it in their program menus.
    const juce::String getProgramName(int) override { return getName(); }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Curves. getEnvelopes: any thread but the audio thread. setEnvelopes: derives the phase locks,
    // publishes the set and moves "oscHarm" and "distMix" to its peaks; never counts as a change.
    EnvelopeSetPtr getEnvelopes() const;
    void setEnvelopes(EnvelopeSet set);

    ParameterSnapshot readParameters() const { return parameterReader.read(); }
    void setParameterValue(const juce::String& id, float value) { ::setParameterValue(parameters, id, value); }

    // Message thread: queues a note-on of the base note for the next block. While no audio runs
    // the queue holds at most maxWaitingPreviewNotes; further notes are dropped.
    void queuePreviewNote(float velocity);
    static constexpr int maxWaitingPreviewNotes = 16;
    // Message thread: the preview notes that wait for the next block.
    int getNumWaitingPreviewNotes() const;

    juce::String getClickName() const { return clickName; }
    double getPreparedSampleRate() const { return preparedSampleRate.load(); }
    int getLiveDeclickLength() const { return liveEngine.getDeclickLength(); }

    // Message thread: the current kick rendered from its note-on, for the kick length plus 50 ms.
    void renderOffline(juce::AudioBuffer<float>& out, float velocity);
    // The block size of offline renders: a render in blocks of another size may differ slightly.
    static constexpr int offlineBlockSize = 512;

    void parameterChanged(const juce::String& parameterID, float newValue) override;

    //==== Undo, redo, INIT and pitch functions (ProcessorUndo.cpp) ====================================
    // All message thread. The stacks hold at most maxUndoSnapshots together.
    // The published curves with the length and pitch offset now in force.
    UndoSnapshot takeSnapshot() const;
    // Records the current shape before a change made on the user's behalf; empties the redo list.
    void pushUndoSnapshot();
    // The same with a shape taken earlier: a gesture whose first change comes after its start
    // (the LENGTH slider) records the shape from its start.
    void pushUndoSnapshot(UndoSnapshot before);
    // Makes a snapshot the current shape (its length first, so the curves are not rescaled).
    void applySnapshot(const UndoSnapshot& snapshot);
    void undo();
    void redo();
    // INIT: every parameter to its default, the default curves, the built-in click, no preset name.
    void resetToInitPatch();
    // Sets "pitchOffset" so that the kick ends on the given MIDI note (limited to +-24 st).
    void setPitchOffsetForNote(float note);
    // Moves the base note to the nearest whole note.
    void snapPitchToNote();

    //==== Click samples (ProcessorClicks.cpp) ========================================================
    // All of these run on the message thread; the click reaches the audio thread through clickLock,
    // which the audio thread only tries.
    // Reads at most the first 4 seconds of a file, all channels averaged; false leaves the outputs
    // alone (no reader, an implausible header, no samples, or data that ends early).
    bool loadAudioFileMono(const juce::File& file, juce::AudioBuffer<float>& out, double& sampleRate,
                           juce::String& name);
    // Makes the click the current one and records it in the state; path is its source reference.
    // A null click stands for the built-in one.
    void storeClickState(std::shared_ptr<ClickSample> click, const juce::String& path);
    // Removes "importedTop" and reinstates the built-in click.
    void clearImportedTop();
    // Installs an audio file as the click; false (nothing changes) when it cannot be read.
    bool loadClickFile(const juce::File& file);
    // Loads the Clicks-folder file with this listed name ("Kits/Dry/Snap"); false when none or unreadable.
    bool loadUserClickByName(const juce::String& name);
    // Installs the factory click of exactly this name ("Click 4"); false when there is none.
    bool loadFactoryClick(const juce::String& name);
    // The click cases of a state restore: installs the click the restored tree names. The caller
    // counts the restore in stateVersion.
    void restoreClickFromState();
    // The click now in force. Any thread but the audio thread.
    ClickSamplePtr getCurrentClick() const;

    //==== Kick import (ProcessorImport.cpp) ==========================================================
    // Message thread: replaces the kick with one analysed from an audio file, as one undo step.
    // Empty on success, otherwise the reason; nothing has changed then.
    juce::String importKickFile(const juce::File& file, const AnalysisOptions& options);
    // Rebuilds the click layer from the top of a previously imported kick file; false when the
    // file cannot be read or analysed (the click in use then stays).
    bool rebuildImportedTop(const juce::File& kickFile, float splitHz, int topMode);

    //==== Saved state (ProcessorState.cpp) ===========================================================
    // The state XML of the current state; also rewrites the tree's "envelopes" child and its
    // "presetName". Any thread but the audio thread.
    std::unique_ptr<juce::XmlElement> createStateXml();
    // Installs a state XML whose tag is the tree's type (letter case ignored) and rebuilds the
    // length reference, the preset name, the curves and the click; any other tag changes nothing
    // and gives false.
    bool applyStateXml(const juce::XmlElement& xml);
    void writeEnvelopesToState();
    void readEnvelopesFromState();
    // A copy of the state tree with the published curves and the preset name, the live tree
    // untouched.
    juce::ValueTree copyStateWithCurves();

    // Message-thread code changes the state tree's properties through these, so that a host
    // saving on its own thread never meets a tree half changed.
    void setStateProperty(const juce::Identifier& name, const juce::var& value);
    void removeStateProperty(const juce::Identifier& name);
    juce::var getStateProperty(const juce::Identifier& name) const;

    // Guards the state tree and presetName between a host's saving thread and the message thread.
    // Re-entrant; never taken by the audio thread, nor inside a parameter or tree listener.
    juce::CriticalSection stateTreeLock;

    //==== Presets (ProcessorPresets.cpp) =============================================================
    // Message thread. Writes the current state, less "guiScale", as a user preset; a backslash in
    // the name counts as "/". Fails, saying why for the user and with nothing changed, for a name
    // that cannot be saved under (see presetNameProblem) or is too long for the file system, and
    // for a write that fails.
    juce::Result savePreset(const juce::String& name);
    // Loads a preset (the user's file before the factory's) as one undoable step, keeping the live
    // "guiScale". False, with nothing changed, unless a state of this processor's type was read.
    bool loadPreset(const juce::String& name);
    // User and factory preset names, sorted ignoring letter case.
    juce::StringArray listPresets() const;
    // Loads the first listed preset whose last name part is "default" in any letter case, then
    // empties the undo list.
    void loadDefaultPreset();
    // The sound is no longer a preset's (INIT, an import): no name is shown or offered for saving.
    void clearPresetName();

    //==== Offline render, export and self-test (ProcessorOffline.cpp) =================================
    // Renders the kick at velocity 0..1 and writes it as a mono WAV into the "Vellmor" folder of the
    // temporary folder: 24-bit, or 32-bit float when the render exceeds full scale; an empty File
    // when any step of writing fails.
    juce::File exportWavToTemp(float velocity);

    // The message-thread reactions to "length", "pitchOffset", "oscHarm" and "distMix"; public so
    // that code running on the message thread can apply pending reactions at once.
    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState parameters;
    juce::SpinLock envelopeLock;
    EnvelopeSetPtr currentEnvelopes;
    juce::String presetName;
    std::atomic<uint32_t> stateVersion { 0 };
    juce::Array<UndoSnapshot> undoStack;
    juce::Array<UndoSnapshot> redoStack;
    float lastLengthMs = 600.0f;

    // Objects the audio thread has let go of and not yet freed; the processor's timer and every
    // publication of curves or a click free them.
    int getNumObjectsAwaitingRelease() const { return audioReleases.size(); }

private:
    // Message thread: the built-in click plays, the state tree's click properties stay as they are.
    void playBuiltInClick();
    // Makes the click the one that plays; the one it replaces is freed here unless a reader holds it.
    // Not the audio thread.
    void publishClick(ClickSamplePtr click);
    // Audio thread: moves to the newest curves and click when their locks are free, handing what it
    // lets go of to audioReleases. Without room there, the old ones play one more block.
    void takePublishedCurvesAndClick();
    // Frees what the audio thread has let go of.
    void timerCallback() override;
    void rescaleCurveTimes(EnvelopeSet& set, float newLengthMs) const;
    void renderLiveBlock(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                         const juce::MidiBuffer* previewNotes);

    ParameterReader parameterReader { parameters };
    SynthEngine liveEngine;
    SynthEngine offlineEngine;
    juce::AudioFormatManager formatManager;
    juce::SpinLock clickLock; // guards clickSample, held only to copy or swap the pointer
    ClickSamplePtr clickSample;
    std::shared_ptr<ClickSample> builtInClick;
    EnvelopeSetPtr audioEnvelopes;
    ReleaseQueue audioReleases;
    juce::String clickName { "Built-in click" };
    juce::MidiBuffer previewMidiQueue;
    juce::CriticalSection previewMidiLock;
    std::atomic<double> preparedSampleRate { 44100.0 };

    // The audio thread swaps the queued preview notes in here, so taking them allocates nothing.
    juce::MidiBuffer previewNotesForBlock;

    // prepareToPlay may run on another thread than the message thread, while an offline render
    // runs there: these keep the offline engine and the curve derivation to one thread at a time.
    // The audio thread takes neither.
    juce::CriticalSection offlineEngineLock;
    juce::CriticalSection publishLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TamberloProcessor)
};
