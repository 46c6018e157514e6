#pragma once

// The framework first: the curve editor's header takes the audio buffer type from here.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/controls/ArrowButton.h"
#include "editor/controls/ExportButton.h"
#include "editor/controls/KickLookAndFeel.h"
#include "editor/controls/ParamKnob.h"
#include "editor/controls/SavePanel.h"
#include "editor/curve/EnvelopeEditor.h"
#include "editor/window/ListingScanner.h"
#include "editor/window/MenuContents.h"
#include "editor/window/PreviewRenderer.h"
#include "engine/processor/UndoSnapshot.h"

#include <functional>
#include <memory>
#include <optional>

class TamberloProcessor;

// The plug-in window: 980 x 724 logical pixels, magnified by the interface scale, owning every
// control as a direct member. Everything runs on the message thread except parameterChanged,
// which the thread that moved a parameter calls (the audio thread under host automation).
//
// The class is spread over a few files by concern: TamberloEditor.cpp (frame), EditorLayout.cpp
// (resized, paint), EditorHeader.cpp (header and panel controls), EditorMenus.cpp (preset and
// click menus), EditorSavePanel.cpp, EditorScale.cpp (interface scale), EditorImport.cpp (import
// by button and by drop), EditorExport.cpp (export failures) and EditorTimer.cpp (timer and test hooks).
class TamberloEditor : public juce::AudioProcessorEditor,
                       public juce::DragAndDropContainer,
                       public juce::FileDragAndDropTarget,
                       public juce::Timer,
                       public juce::FocusChangeListener,
                       public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit TamberloEditor(TamberloProcessor& processor);
    ~TamberloEditor() override;

    //==== Layout and painting (EditorLayout.cpp) ======================================================
    void paint(juce::Graphics& g) override;
    void resized() override;

    //==== Header and panel controls (EditorHeader.cpp) ================================================
    bool keyPressed(const juce::KeyPress& key) override;
    void selectCurveTab(int curveIndex);
    void onInitClicked();
    void onPlayClicked();
    void onUndoClicked();
    void onRedoClicked();
    void onTabClicked(int curveIndex);
    void onLengthChanged();
    // A LENGTH gesture of the user's (a drag, a double-click reset, a turn of the wheel) is one undo
    // step: the shape from its start is recorded at its first change. Presses and wheel events that
    // follow one another within a double-click's time are one gesture; host automation is none.
    void onLengthGestureStarted();
    void onLengthGestureEnded();
    void onRootTextEntered();
    void onSnapCentsClicked();
    // Called every tick: a popup menu or dialog that the user clicks takes the window system's
    // keyboard focus, which need not come back when it closes; the window then takes it back.
    void keepKeyboardAcrossMenus();
    // Passes the keyboard on to the editor when the window around it took it.
    void globalFocusChanged(juce::Component* focusedComponent) override;

    //==== Import by button and by drop (EditorImport.cpp) =============================================
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    void onImportClicked();
    void onImportFileChosen(const juce::FileChooser& chooser);
    // The chooser's completion for the file chosen (none when cancelled): imports an existing file
    // and brings the curve editor and the knob texts up to date at once.
    void importChosenKick(const juce::File& file);

    //==== Export failures (EditorExport.cpp) ==========================================================
    // An alert inside the window naming the file that could not be written and why.
    void showExportFailure(const juce::File& target, const juce::String& reason);

    //==== Preset and click menus (EditorMenus.cpp) ====================================================
    void addGroupedItems(juce::ComboBox& box, const juce::StringArray& names, int firstId);
    void rebuildPresetMenu();
    void rebuildClickMenu();
    int findPresetItemId(const juce::String& name) const;
    void stepPreset(int delta);
    void stepClick(int delta);
    void onPresetChosen();
    void onClickChosen();
    void onClickFileChosen(const juce::FileChooser& chooser);
    // The chooser's completion with its result: loads the file when there is one, then rebuilds.
    void loadChosenClickFile(const juce::File& file);
    // Refill a box from listings already in menu order.
    void showPresets(const juce::StringArray& menuOrderedNames);
    void showUserClicks(const UserClickListing& menuOrderedClicks);
    juce::String currentPresetName() const;
    // The click in use with where it comes from, so that a user click named like a factory click
    // is told apart from it.
    MenuContents::CurrentClick currentClick() const;

    //==== Save panel (EditorSavePanel.cpp) ============================================================
    void onSaveClicked() { showSavePanel(); }
    void showSavePanel();
    // The panel's SAVE or REPLACE: saves unless the name is refused, or is taken and replacing it
    // has not been confirmed; the preset menu is rebuilt after a save.
    SaveAnswer savePresetFromPanel(const juce::String& name, bool replace);

    //==== Interface scale and settings file (EditorScale.cpp) =========================================
    void applyGuiScale(float scale, bool persist);
    // The host's display scale, which the VST3 wrapper passes at creation and on every change of
    // display: the framework draws at the host's scale times guiScale.
    void setScaleFactor(float newHostScale) override;
    static juce::File getSettingsFile();
    void onScaleClicked();
    // The sizes, the one in force ticked; in a window of its own those too large for the display
    // are disabled.
    juce::PopupMenu buildScaleMenu() const;
    void onScaleChosen(int result);
    // The scale menu's result callback: it acts only while the editor still exists.
    static std::function<void(int)> makeScaleMenuCallback(TamberloEditor& editor);
    // The scale an editor opens at: the state's "guiScale", else the settings file's, else 1.
    float readInitialGuiScale() const;
    // After a change of size: a window of the editor's own is moved back inside its display's work area.
    void keepWindowInsideWorkArea();
    // The window of the editor's own (the standalone program's) it is shown in; none in a plug-in.
    juce::ResizableWindow* ownWindow() const;
    // The work area of that window's display, and what the window draws around the editor.
    struct WindowRoom
    {
        juce::Rectangle<int> workArea;
        juce::BorderSize<int> decoration;
    };
    std::optional<WindowRoom> ownWindowRoom() const;
    // The largest scale up to `wanted` at which a window of the editor's own fits its display's
    // work area; `wanted` itself in a plug-in, where the host's window rules stand.
    float largestFittingScale(float wanted) const;
    void parentHierarchyChanged() override;

    //==== Timer and test hooks (EditorTimer.cpp) ======================================================
    void timerCallback() override;
    // Asks for a preview of the kick as it stands, and has the curve editor follow the processor.
    void refreshFromProcessor();
    // Hands the newest finished preview, if any, to the curve editor.
    void showFinishedPreview();
    void refreshKnobTexts();
    // The 2-second rescan: asks for a walk of the folders, and takes the listings back on a later
    // tick, rebuilding a menu whose listing changed once the user is not choosing in it.
    void requestRescan();
    void takeRescannedListings();

    //==== Frame (TamberloEditor.cpp) ==================================================================
    // Counts every change of every parameter in the processor's stateVersion; any thread.
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    // A curve tab: its button and the CurveIndex it shows.
    struct CurveTab
    {
        juce::Button* button;
        int curve;
    };

    TamberloProcessor& processor;
    KickLookAndFeel lookAndFeel;
    juce::Image wordmark;

    juce::TextButton initButton { "INIT" };
    juce::TextButton importButton { "IMPORT" };
    juce::TextButton playButton { "PLAY" };
    ArrowButton undoButton { false };
    ArrowButton redoButton { true };
    juce::ComboBox presetBox;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton prevPresetButton { juce::CharPointer_UTF8("\xe2\x80\xb9") };
    juce::TextButton nextPresetButton { juce::CharPointer_UTF8("\xe2\x80\xba") };
    juce::TextButton prevClickButton { juce::CharPointer_UTF8("\xe2\x80\xb9") };
    juce::TextButton nextClickButton { juce::CharPointer_UTF8("\xe2\x80\xba") };
    ExportButton exportButton;

    juce::TextButton pitchTab { "PITCH" };
    juce::TextButton ampTab { "AMP" };
    juce::TextButton clickTab { "CLICK" };
    juce::TextButton distTab { "DIST" };
    juce::TextButton harmTab { "HARM" };
    juce::Array<CurveTab> curveTabs;

    juce::Label lengthCaption;
    juce::Label lengthValueLabel;
    juce::Slider lengthSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> lengthAttachment;
    std::optional<UndoSnapshot> lengthGestureStart; // the shape before the gesture, until it changes
    bool lengthGestureActive = false;
    juce::uint32 lengthGestureEndMs = 0;
    juce::ToggleButton keytrackToggle { "KEYTRACK" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> keytrackAttachment;
    juce::Label rootCaption;
    juce::Label rootValueLabel;
    juce::TextButton snapCentsButton { "0 CT" };

    EnvelopeEditor envelopeEditor;

    juce::ToggleButton oscToggle { "OSC" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> oscAttachment;
    ParamKnob oscHarmKnob;
    ParamKnob oscDriveKnob;
    ParamKnob oscPhaseKnob;
    ParamKnob oscGainKnob;
    ParamKnob oscH2Knob;
    ParamKnob oscH3Knob;
    ParamKnob oscH4Knob;
    ParamKnob pitchOffsetKnob;

    juce::ToggleButton clickToggle { "CLICK" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> clickAttachment;
    juce::ComboBox clickBox;
    UserClickListing userClicks; // in menu order
    juce::StringArray presetNames;
    juce::File clicksFolder; // as the last click-menu rebuild or rescan found it
    MenuContents::ShownEntry presetBoxShown, clickBoxShown;
    ListingScanner listingScanner;
    int menuRebuilds = 0; // direct rebuilds; a walk asked for before the last one is stale
    // Waiting for a free box.
    std::optional<juce::StringArray> rescannedPresets;
    std::optional<UserClickListing> rescannedClicks;
    int rescanTicks = 0;
    ParamKnob clickGainKnob;
    ParamKnob clickPitchKnob;
    ParamKnob clickStartKnob;
    ParamKnob clickLengthKnob;
    ParamKnob clickHPKnob;
    ParamKnob clickLPKnob;
    std::unique_ptr<juce::FileChooser> fileChooser;

    juce::ComboBox distTypeBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> distTypeAttachment;
    ParamKnob distAmtKnob;
    ParamKnob distMixKnob;
    ParamKnob distGainKnob;
    ParamKnob distHPKnob;
    ParamKnob distLPKnob;
    ParamKnob velocityKnob;
    ParamKnob outGainKnob;
    ParamKnob eqShapeKnob;

    juce::TextButton scaleButton { "100%" };
    float guiScale = 1.0f;
    float hostScale = 1.0f;
    juce::AudioBuffer<float> previewBuffer;
    // Declared after everything its completion touches, so it stops first.
    PreviewRenderer previewRenderer { [this] { showFinishedPreview(); } };
    int lastStateVersion = -1;
    int hookTicks = 0;
    bool menuWasOpen = false;
    bool hadKeyboardBeforeMenu = false;
    juce::StringArray listenedParameterIds;
    juce::Array<ParamKnob*> knobs;

    juce::Rectangle<int> headerArea, topPanelArea, curveArea, oscColumn, clickColumn, fxColumn, footerArea;

    // Shows the tooltip texts, in the look and feel's colours; a child of the window so that a host
    // needs no desktop window of its own for it.
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    // The alert of the last export that failed, while it is open.
    std::unique_ptr<juce::AlertWindow> exportAlert;

    static constexpr int editorWidth = 980;
    static constexpr int editorHeight = 724;
    static constexpr int timerIntervalMs = 50;
    static constexpr int rescanIntervalTicks = 40;
    static constexpr int screenshotTick = 20;
    static constexpr float screenshotScale = 2.0f;

private:
    void layoutKnobRow(juce::Rectangle<int> row, std::initializer_list<ParamKnob*> units);
    void listenToAllParameters();
    // The test hooks of the 2nd timer tick and the screenshot of the 20th (EditorTimer.cpp).
    void runTestHooks();
    void writeScreenshot(const juce::String& path);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TamberloEditor)
};
