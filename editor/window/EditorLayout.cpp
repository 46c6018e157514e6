/*
 * Lays out and paints the plug-in window at its fixed base size. resized carves the local bounds
 * from top to bottom into the header, footer, top panel, curve area and three knob columns. It
 * places each control by slicing pieces off those rectangles and stores the areas in members.
 * paint reads those stored areas and the tab bounds to draw backgrounds, rules, dividers and
 * captions, so it draws in the right places only after resized has run at the base size.
 * layoutKnobRow splits one row into equal cells, one per knob.
 */
#include "editor/window/TamberloEditor.h"

namespace
{
constexpr int headerHeight = 44;
constexpr int footerHeight = 34;
constexpr int topPanelHeight = 104;
constexpr int curveHeight = 300;
constexpr int knobRowHeight = 96;
constexpr int columnGap = 20;
constexpr float wordmarkWidth = 110.0f;
constexpr float wordmarkOpacity = 0.55f;
constexpr const char* title = "VELLMOR";
} // namespace

void TamberloEditor::resized()
{
    // The editor keeps its base size whatever a wrapper sets: the VST3 wrapper hands back a size
    // it took through the previous scale and rounded, which made the window creep with every new
    // display scale. The window's size then follows from the base size and the scales alone.
    if (getWidth() != editorWidth || getHeight() != editorHeight)
    {
        // JUCE's setSize calls resized again straight away at the base size, and that call does
        // the layout. Returning here skips a second layout at the size the wrapper gave.
        setSize(editorWidth, editorHeight);
        return;
    }

    auto b = getLocalBounds();

    // Header: from the right end of the row, each control and gap in turn.
    headerArea = b.removeFromTop(headerHeight);
    // Controls are taken from the right end, so the scale button ends up rightmost and the preset
    // box leftmost. Each control is 24 px tall: 44 minus 10 px above and below.
    auto r = headerArea.reduced(14, 10);
    scaleButton.setBounds(r.removeFromRight(52));
    r.removeFromRight(8);
    exportButton.setBounds(r.removeFromRight(84));
    r.removeFromRight(6);
    playButton.setBounds(r.removeFromRight(72));
    r.removeFromRight(14);
    importButton.setBounds(r.removeFromRight(84));
    r.removeFromRight(6);
    initButton.setBounds(r.removeFromRight(60));
    r.removeFromRight(14);
    redoButton.setBounds(r.removeFromRight(28));
    undoButton.setBounds(r.removeFromRight(28));
    r.removeFromRight(14);
    saveButton.setBounds(r.removeFromRight(60));
    r.removeFromRight(6);
    nextPresetButton.setBounds(r.removeFromRight(24));
    r.removeFromRight(2);
    prevPresetButton.setBounds(r.removeFromRight(24));
    r.removeFromRight(4);
    presetBox.setBounds(r.removeFromRight(160));

    // The footer is cut before the top panel, so what is left of b between them holds exactly the
    // curve area and the knob columns.
    footerArea = b.removeFromBottom(footerHeight);

    // Top panel: the curve tabs and SHAPE above, the length and root row below.
    topPanelArea = b.removeFromTop(topPanelHeight);
    // The panel is 92 px high inside its margins: a 60-px top strip t, a 26-px bottom row q, and 6
    // px between them.
    auto p = topPanelArea.reduced(14, 6);
    auto t = p.removeFromTop(60);
    auto q = p.removeFromBottom(26);

    // The tabs are placed by absolute coordinates, not cut from t. widthLeft caps their total at
    // p's width, so once the width runs out, any later tab gets width 0.
    int tabX = 14;
    int widthLeft = p.getWidth();
    for (const auto& tab : curveTabs)
    {
        const int w = std::min(tab.button == &ampTab ? 54 : 62, widthLeft);
        tab.button->setBounds(tabX, topPanelArea.getY() + 10, w, 26);
        tabX += w;
        widthLeft -= w;
    }

    // The SHAPE knob sits in the right end of the top strip, beside the tabs.
    layoutParamKnob(eqShapeKnob, t.removeFromRight(62));

    keytrackToggle.setBounds(q.removeFromRight(96));
    q.removeFromRight(12);
    snapCentsButton.setBounds(q.removeFromRight(52).reduced(0, 2));
    q.removeFromRight(6);
    rootValueLabel.setBounds(q.removeFromRight(92));
    rootCaption.setBounds(q.removeFromRight(44));
    q.removeFromRight(12);
    // The caption takes the left end and the readout takes the right end. The slider gets whatever
    // width the right-hand group leaves, minus 4 px on each side.
    lengthCaption.setBounds(q.removeFromLeft(54));
    lengthValueLabel.setBounds(q.removeFromRight(60));
    lengthSlider.setBounds(q.reduced(4, 0));

    curveArea = b.removeFromTop(curveHeight).reduced(14, 0);
    envelopeEditor.setBounds(curveArea);

    b.removeFromTop(12);

    // Three knob columns with 20-px gaps.
    auto c = b.reduced(14, 0);
    // Integer division leaves the odd pixels to fxColumn, which takes the remainder. For example,
    // a width of 701 gives (701 − 40) / 3 = 220 for the first two columns and 221 for the third.
    const int cw = (c.getWidth() - 2 * columnGap) / 3;
    oscColumn = c.removeFromLeft(cw);
    c.removeFromLeft(columnGap);
    clickColumn = c.removeFromLeft(cw);
    c.removeFromLeft(columnGap);
    fxColumn = c;

    auto osc = oscColumn;
    // Clamped so the toggle never spills past a column smaller than 70 by 24 px.
    oscToggle.setBounds(osc.getX(), osc.getY(), std::min(70, osc.getWidth()), std::min(24, osc.getHeight()));
    osc.removeFromTop(24);
    osc.removeFromTop(6);
    layoutKnobRow(osc.removeFromTop(knobRowHeight), { &oscHarmKnob, &oscDriveKnob, &oscPhaseKnob, &oscGainKnob });
    layoutKnobRow(osc.removeFromTop(knobRowHeight), { &oscH2Knob, &oscH3Knob, &oscH4Knob, &pitchOffsetKnob });

    auto click = clickColumn;
    auto clickRow = click.removeFromTop(24);
    clickToggle.setBounds(clickRow.removeFromLeft(76));
    clickRow = clickRow.reduced(0, 1);
    nextClickButton.setBounds(clickRow.removeFromRight(24));
    clickRow.removeFromRight(2);
    prevClickButton.setBounds(clickRow.removeFromRight(24));
    clickRow.removeFromRight(2);
    clickBox.setBounds(clickRow.reduced(4, 0));
    click.removeFromTop(6);
    layoutKnobRow(click.removeFromTop(knobRowHeight), { &clickGainKnob, &clickPitchKnob, &clickStartKnob, &clickLengthKnob });
    layoutKnobRow(click.removeFromTop(knobRowHeight), { &clickHPKnob, &clickLPKnob });

    auto fx = fxColumn;
    auto fxRow = fx.removeFromTop(24);
    // The 40 px matches the box that paint draws the "FX" text into.
    fxRow.removeFromLeft(40); // the painted "FX" caption
    distTypeBox.setBounds(fxRow.removeFromLeft(110));
    fx.removeFromTop(6);
    layoutKnobRow(fx.removeFromTop(knobRowHeight), { &distAmtKnob, &distMixKnob, &distGainKnob, &distHPKnob });
    layoutKnobRow(fx.removeFromTop(knobRowHeight), { &distLPKnob, &velocityKnob, &outGainKnob });
}

void TamberloEditor::layoutKnobRow(juce::Rectangle<int> row, std::initializer_list<ParamKnob*> units)
{
    if (units.size() == 0)
        return;
    // Integer division leaves any remainder unused at the row's right end. For example, 220 px
    // across 3 knobs gives cells of 73 px, with 1 px left over.
    const int cellWidth = row.getWidth() / (int) units.size();
    for (auto* unit : units)
        layoutParamKnob(*unit, row.removeFromLeft(cellWidth));
}

void TamberloEditor::paint(juce::Graphics& g)
{
    const int w = getWidth();

    g.fillAll(juce::Colour(Palette::windowColour));

    g.setGradientFill(juce::ColourGradient(juce::Colour(Palette::headerGradientTop), 0.0f, 0.0f,
                                           juce::Colour(Palette::headerGradientBottom), 0.0f, (float) headerHeight,
                                           false));
    g.fillRect(headerArea);
    g.setColour(juce::Colour(Palette::ruleColour));
    // headerArea.getBottom() is the first row below the header, so the rule sits on the top
    // panel's first row.
    g.fillRect(0, headerArea.getBottom(), w, 1);

    const auto headerFont = makeHeaderFont();
    g.setColour(juce::Colour(Palette::mutedTextColour));
    g.setFont(headerFont);
    g.drawText(title, juce::Rectangle<int>(16, 0, 300, headerHeight), juce::Justification::centredLeft, true);

    const float titleWidth = headerFont.getStringWidthFloat(title);
    g.setColour(KickLookAndFeel::getAccentColour().withAlpha(0.8f));
    // The accent dot follows the measured title width, 2 px past the end of the text.
    g.fillEllipse(16.0f + titleWidth + 2.0f, 21.0f, 3.5f, 3.5f);

    // The tab in use is underlined: the 2-px line covers its last row and the row below it.
    g.setColour(juce::Colour(Palette::accentColour));
    for (const auto& tab : curveTabs)
    {
        if (!tab.button->getToggleState())
            continue;
        const auto tb = tab.button->getBounds();
        g.fillRect(tb.getX() + 8, tb.getBottom() - 1, tb.getWidth() - 16, 2);
    }

    g.setColour(juce::Colour(Palette::outlineColour));
    // Each divider sits at the middle of its 20-px gap and runs the full height of the knob
    // columns.
    g.fillRect(clickColumn.getX() - columnGap / 2, oscColumn.getY(), 1, oscColumn.getHeight());
    g.fillRect(fxColumn.getX() - columnGap / 2, oscColumn.getY(), 1, oscColumn.getHeight());

    g.setColour(juce::Colour(Palette::textColour));
    g.setFont(makeSmallFont());
    g.drawText("FX", juce::Rectangle<int>(fxColumn.getX() + 4, fxColumn.getY(), 40, 24),
               juce::Justification::centredLeft, true);

    g.setColour(juce::Colour(Palette::footerColour));
    g.fillRect(footerArea);
    g.setColour(juce::Colour(Palette::ruleColour));
    g.fillRect(0, footerArea.getY(), w, 1);

    if (wordmark.isValid())
    {
        // The height keeps the image's aspect ratio at a width of 110 px; a 220×40 image gives h =
        // 110 × 40 / 220 = 20. The area centres it across the window and vertically within the
        // footer.
        const float h = (float) wordmark.getHeight() * wordmarkWidth / (float) wordmark.getWidth();
        const juce::Rectangle<float> area(((float) w - wordmarkWidth) * 0.5f,
                                          (float) (footerArea.getY() + footerArea.getHeight() / 2) - h * 0.5f,
                                          wordmarkWidth, h);
        g.setOpacity(wordmarkOpacity);
        g.drawImage(wordmark, area, juce::RectanglePlacement::stretchToFit);
        // Opacity stays in the graphics state, so it is put back to full after the wordmark.
        g.setOpacity(1.0f);
    }
}
