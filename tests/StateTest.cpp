/*
 * Tests the processor's saved-state block: the four bytes "VC2!", a 32-bit little-endian length,
 * single-line UTF-8 XML and a trailing zero byte. The helpers save and restore blocks, take the
 * text out of a block, and build blocks by hand from XML text. They also patch the length field
 * and splice hostile values into the state text of a default processor. The tests cover exact
 * round trips and blocks that must be refused without any change. They also cover fallbacks for
 * missing or non-finite numbers, thousands of random mutations, saving on a second thread while
 * the state changes, and the SafeXml shape check and parser.
 */
#include "engine/files/SafeXml.h"
#include "engine/files/StateXml.h"
#include "engine/processor/TamberloProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

namespace
{
juce::MemoryBlock saveState(TamberloProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

juce::String stateText(const juce::MemoryBlock& block)
{
    // Skips the 8-byte header (4 magic, 4 length) and leaves out the final zero. A 1000-byte block
    // gives 991 text bytes, starting at offset 8.
    return juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8, (int) block.getSize() - 9);
}

// Builds the saved layout by hand. The length counts UTF-8 bytes, not characters, and leaves out
// the zero byte. writeInt stores it little-endian.
juce::MemoryBlock blockOf(const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.write("VC2!", 4);
    out.writeInt((int) xmlText.getNumBytesAsUTF8());
    out.write(xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte(0);
    // Flushing trims the external block to the bytes written, so its size is exactly header plus
    // text plus zero.
    out.flush();
    return block;
}

void setLengthField(juce::MemoryBlock& block, juce::uint32 length)
{
    // The field is little-endian on every host, so a big-endian machine must swap before copying.
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian(length);
    // Overwrites only bytes 4 to 7, leaving the magic and the text as they were.
    std::memcpy(static_cast<char*>(block.getData()) + 4, &littleEndian, 4);
}

void restore(TamberloProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation(block.getData(), (int) block.getSize());
}

// A kick far from the defaults: every kind of parameter moved, all five curves changed, a
// phase-locked pitch point, a preset name and an interface scale.
void makeDistinctiveKick(TamberloProcessor& processor)
{
    processor.setParameterValue(ParamIDs::length, 437.3f);
    processor.setParameterValue(ParamIDs::pitchOffset, -3.33f);
    processor.setParameterValue(ParamIDs::keytrack, 1.0f);
    processor.setParameterValue(ParamIDs::distType, 3.0f);
    processor.setParameterValue(ParamIDs::clickHP, 1234.5f);
    processor.setParameterValue(ParamIDs::outGain, -7.5f);
    // Set to match the length parameter, so the restore test can expect lastLengthMs to equal the
    // restored length.
    processor.lastLengthMs = 437.3f;

    EnvelopeSet set;
    // Fields in the order expectSameCurves compares them: t, v, c, lock, lp. The middle point is
    // locked with lp 0.25, and the last time lies beyond 1.
    set.pitch.points = { { 0.0f, 900.0f, -0.4f, false, 0.0f },
                         { 0.13f, 120.0f, 0.3f, true, 0.25f },
                         { 1.7f, 45.5f, 0.0f, false, 0.0f } };
    set.amp.points = { { 0.0f, 0.9f, 0.1f }, { 0.4f, 0.33f, -0.7f }, { 1.0f, 0.0f, 0.0f } };
    set.clickAmp = makeFlatEnvelope(0.25f);
    set.dist = makeFlatEnvelope(0.6f);
    set.harm.points = { { 0.0f, 0.7f, 1.0f }, { 1.0f, 0.1f, 0.0f } };
    processor.setEnvelopes(set);

    processor.presetName = "Bass/Deep";
    // guiScale is a property of the state tree, not a parameter, so it tests that properties
    // survive too.
    processor.setStateProperty(StateIDs::guiScale, 1.25);
}

void expectSameCurves(const EnvelopeSet& a, const EnvelopeSet& b)
{
    // Floats are compared with EXPECT_EQ, so a round trip must give bit-exact values, not just
    // close ones.
    for (int c = 0; c < numCurves; ++c)
    {
        const auto& pa = a.curve(c).points;
        const auto& pb = b.curve(c).points;
        // ASSERT stops this comparison before the point loop could index past the shorter curve.
        ASSERT_EQ(pa.size(), pb.size()) << "curve " << c;
        EXPECT_EQ(a.curve(c).kind, b.curve(c).kind);
        for (size_t i = 0; i < pa.size(); ++i)
        {
            EXPECT_EQ(pa[i].t, pb[i].t) << "curve " << c << " point " << i;
            EXPECT_EQ(pa[i].v, pb[i].v) << "curve " << c << " point " << i;
            EXPECT_EQ(pa[i].c, pb[i].c) << "curve " << c << " point " << i;
            EXPECT_EQ(pa[i].lock, pb[i].lock) << "curve " << c << " point " << i;
            EXPECT_EQ(pa[i].lp, pb[i].lp) << "curve " << c << " point " << i;
        }
    }
}

// Checks only what rendering needs: finite fields, curvature within [-1, 1] and times that never
// go backwards. The values themselves are not compared.
void expectUsableCurves(const EnvelopeSet& set)
{
    for (int c = 0; c < numCurves; ++c)
    {
        const auto& points = set.curve(c).points;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const auto& p = points[i];
            ASSERT_TRUE(std::isfinite(p.t) && std::isfinite(p.v) && std::isfinite(p.c) &&
                        std::isfinite(p.lp));
            ASSERT_GE(p.c, -1.0f);
            ASSERT_LE(p.c, 1.0f);
            if (i > 0)
            {
                ASSERT_LE(points[i - 1].t, p.t);
            }
        }
    }
}

// Renders a note and reports whether every sample was finite.
bool playsFinitely(TamberloProcessor& processor)
{
    // Prepares afresh each call. Eight blocks of 512 give 4096 samples, about 93 ms at 44.1 kHz,
    // and only channel 0 is checked.
    processor.prepareToPlay(44100.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    for (int block = 0; block < 8; ++block)
    {
        juce::MidiBuffer midi;
        // A single note-on at full velocity in the first block. The later blocks carry the note's
        // tail.
        if (block == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 127), 0);
        processor.processBlock(buffer, midi);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(buffer.getSample(0, i)))
                return false;
    }
    return true;
}

// The state XML of a default processor.
juce::String defaultStateText()
{
    TamberloProcessor source;
    // Single-line output matches the spelling in saved blocks, so the string edits below find the
    // same attribute text.
    return source.createStateXml()->toString(juce::XmlElement::TextFormat().singleLine());
}

// A state XML of a default processor with some parts replaced.
juce::String stateWith(const juce::String& find, const juce::String& replace)
{
    // replace changes every occurrence of find, not just the first.
    return defaultStateText().replace(find, replace);
}

// The state text with the whole node of one parameter replaced.
juce::String withParameterNode(const juce::String& text, const juce::String& id, const juce::String& node)
{
    // Takes the slice from the parameter's opening tag to the first "/>" after it, which is the
    // whole node when it closes itself.
    const auto old = text.fromFirstOccurrenceOf("<PARAM id=\"" + id + "\"", true, false)
                         .upToFirstOccurrenceOf("/>", true, false);
    return text.replace(old, node);
}
} // namespace

TEST(SavedState, BlockIsMagicLengthOneLineXmlAndAZero)
{
    TamberloProcessor processor;
    const auto block = saveState(processor);
    const auto* bytes = static_cast<const unsigned char*>(block.getData());

    // More than 9 bytes means there is at least one byte of text after the header and before the
    // zero.
    ASSERT_GT(block.getSize(), 9u);
    EXPECT_EQ(0, std::memcmp(bytes, "VC2!", 4));
    // Length field = size − 9: four magic bytes, four length bytes and the closing zero.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    const auto text = stateText(block);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TamberloState"));
    EXPECT_FALSE(text.containsAnyOf("\r\n"));
    EXPECT_TRUE(text.endsWith("</TamberloState>"));

    // The first save appends the curves after the parameters.
    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    // The envelopes element is the last of 28 children, with pitch first and harm fifth inside it.
    EXPECT_EQ(xml->getNumChildElements(), 28);
    EXPECT_EQ(xml->getChildElement(27)->getTagName(), "envelopes");
    EXPECT_EQ(xml->getChildElement(27)->getChildElement(0)->getTagName(), "pitch");
    EXPECT_EQ(xml->getChildElement(27)->getChildElement(4)->getTagName(), "harm");
}

TEST(SavedState, RestoredStateSavesByteForByteTheSame)
{
    TamberloProcessor original;
    makeDistinctiveKick(original);
    const auto first = saveState(original);

    TamberloProcessor restored;
    // A successful restore must move stateVersion; the refusal test uses an unchanged version to
    // show nothing happened.
    const auto versionBefore = restored.stateVersion.load();
    restore(restored, first);

    EXPECT_NE(restored.stateVersion.load(), versionBefore);
    EXPECT_EQ(restored.presetName, "Bass/Deep");
    EXPECT_FLOAT_EQ(restored.lastLengthMs, original.readParameters().length);
    for (auto* parameter : original.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        // Normalised values are compared exactly, for every parameter the original exposes.
        EXPECT_EQ(ranged->getValue(), restored.parameters.getParameter(ranged->paramID)->getValue())
            << ranged->paramID;
    }
    expectSameCurves(*original.getEnvelopes(), *restored.getEnvelopes());
    EXPECT_EQ((double) restored.getStateProperty(StateIDs::guiScale), 1.25);

    const auto second = saveState(restored);
    // The text is compared first for a readable failure, then the whole block including the
    // header.
    EXPECT_EQ(stateText(first), stateText(second));
    EXPECT_TRUE(first == second);
}

TEST(SavedState, RestoredParametersHoldExactlyTheSavedValues)
{
    // The framework's own normalised round trip moves this value of "distHP" by one step.
    const juce::String saved = "id=\"distHP\" value=\"59.26784515380859\"";
    TamberloProcessor processor;
    // Swaps the default distHP node for the saved value, so only the read path decides the result.
    restore(processor, blockOf(stateWith("id=\"distHP\" value=\"20.0\"", saved)));

    EXPECT_EQ(processor.parameters.getRawParameterValue(ParamIDs::distHP)->load(), 59.26784515380859f);
    // The exact value must also be written back unchanged on the next save.
    EXPECT_TRUE(stateText(saveState(processor)).contains(saved));
}

TEST(SavedState, BlocksItCannotUseChangeNothing)
{
    const auto goodText = stateWith("presetName=\"\"", "presetName=\"Elsewhere\"");
    // 100000 nested, never-closed root tags, enough to exhaust the stack of a recursive parser.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<TamberloState>";

    juce::MemoryBlock wrongMagic = blockOf(goodText);
    // Byte 3 is the "!" of the magic.
    static_cast<char*>(wrongMagic.getData())[3] = '?';
    juce::MemoryBlock zeroLength = blockOf(goodText);
    setLengthField(zeroLength, 0u);
    juce::MemoryBlock negativeLength = blockOf(goodText);
    // Read as a signed int, this length is negative.
    setLengthField(negativeLength, 0x80000010u);
    juce::MemoryBlock halfCut = blockOf(goodText);
    // Half the text is missing, so the XML cannot parse. A length that merely exceeds the bytes is
    // accepted, as the end of this test shows.
    halfCut.setSize(halfCut.getSize() / 2);
    juce::MemoryBlock notUtf8 = blockOf(goodText);
    // Offset 60 lies inside the text, and 0xff is never valid in UTF-8.
    static_cast<unsigned char*>(notUtf8.getData())[60] = 0xff;

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock("VC2!\x10\0\0\0", 8) },
        { "wrong magic", wrongMagic },
        { "zero length", zeroLength },
        { "length with the top bit set", negativeLength },
        { "cut in half", halfCut },
        { "text that is not UTF-8", notUtf8 },
        { "not XML", blockOf("just some words") },
        { "another plug-in's state", blockOf(goodText.replace("TamberloState", "OtherSynthState")) },
        { "nesting deep enough to break a parser", blockOf(juce::String(deep)) },
        { "entities from a DTD",
          blockOf("<!DOCTYPE TamberloState [<!ENTITY a \"<PARAM id='length' value='100'/>\">]>"
                  "<TamberloState presetName=\"Elsewhere\">&a;</TamberloState>") },
        { "CDATA", blockOf("<TamberloState presetName=\"Elsewhere\"><![CDATA[x]]></TamberloState>") },
    };

    TamberloProcessor processor;
    makeDistinctiveKick(processor);
    const auto before = stateText(saveState(processor));
    const auto version = processor.stateVersion.load();

    for (const auto& [name, block] : cases)
    {
        // Every case goes to the same processor, so a refused block must leave the version, the
        // preset name and the saved text all unchanged.
        restore(processor, block);
        EXPECT_EQ(processor.stateVersion.load(), version) << name;
        EXPECT_EQ(processor.presetName, "Bass/Deep") << name;
        EXPECT_EQ(stateText(saveState(processor)), before) << name;
    }

    // Null data with a nonzero size is ignored in the same way.
    processor.setStateInformation(nullptr, 100);
    EXPECT_EQ(processor.stateVersion.load(), version);

    // A length beyond the block is cut to the bytes present, and the zero byte is not needed.
    auto longLength = blockOf(goodText);
    // Length far beyond the block, and the trailing zero dropped: the restore reads the text bytes
    // that are present and succeeds.
    setLengthField(longLength, 0x7fffffffu);
    longLength.setSize(longLength.getSize() - 1);
    restore(processor, longLength);
    EXPECT_EQ(processor.presetName, "Elsewhere");
}

TEST(SavedState, RootTagInOtherLetterCaseIsAccepted)
{
    TamberloProcessor processor;
    // The root tag is matched regardless of letter case, and the restored tree keeps the spelling
    // it was given.
    restore(
        processor,
        blockOf(
            stateWith("TamberloState", "tamberloSTATE").replace("presetName=\"\"", "presetName=\"Lower\"")));
    EXPECT_EQ(processor.presetName, "Lower");
    EXPECT_EQ(processor.parameters.state.getType().toString(), "tamberloSTATE");

    // A later state in the usual spelling still matches.
    restore(processor, blockOf(stateWith("presetName=\"\"", "presetName=\"Upper\"")));
    EXPECT_EQ(processor.presetName, "Upper");
}

TEST(SavedState, MissingCurvesTakeTheirFallbacks)
{
    TamberloProcessor processor;
    makeDistinctiveKick(processor);

    // No "envelopes" at all, and no presetName: defaults, with dist and harm flat at 1.
    auto text = stateWith("presetName=\"\"", "");
    text = text.upToFirstOccurrenceOf("<envelopes>", false, false) + "</TamberloState>";
    restore(processor, blockOf(text));

    const auto set = processor.getEnvelopes();
    // Expected: a default set except for harm, which is flat at 1.
    expectSameCurves(*set,
                     []
                     {
                         EnvelopeSet expected;
                         expected.harm = makeFlatEnvelope(1.0f);
                         return expected;
                     }());
    EXPECT_EQ(processor.presetName, "");
    EXPECT_FLOAT_EQ(*processor.parameters.getRawParameterValue(ParamIDs::oscHarm), 1.0f);
    EXPECT_FLOAT_EQ(*processor.parameters.getRawParameterValue(ParamIDs::distMix), 1.0f);
}

TEST(SavedState, CurveNodesAreReadSortedWithOnePointCurvesReplaced)
{
    juce::ValueTree onePoint("pitch");
    // A curve with a single point is replaced by the fallback, so the result equals a default set.
    onePoint.appendChild(juce::ValueTree("pt", { { "t", 0.0 }, { "v", 300.0 }, { "c", 0.0 } }), nullptr);
    expectSameCurves(
        [&]
        {
            EnvelopeSet s;
            s.pitch = envelopeFromValueTree(onePoint, makeDefaultPitchEnvelope());
            return s;
        }(),
        EnvelopeSet());

    // Out of order, a "kind" that says otherwise, a point of another tag and a missing value.
    juce::ValueTree shuffled("dist");
    // The tag says dist, but the property claims pitch; the result has kind amp, so this property
    // does not decide the kind.
    shuffled.setProperty("kind", "pitch", nullptr);
    shuffled.appendChild(juce::ValueTree("pt", { { "t", 1.0 }, { "v", 0.2 }, { "c", 0.0 } }), nullptr);
    // A point with no v reads it as 0; it has the earliest time, so it becomes the first point.
    shuffled.appendChild(juce::ValueTree("pt", { { "t", 0.0 }, { "c", 0.5 } }), nullptr);
    // A child with another tag is still read as a point, with lock "1" as true, and sorted into
    // the middle.
    shuffled.appendChild(
        juce::ValueTree("odd", { { "t", 0.5 }, { "v", 0.9 }, { "lock", "1" }, { "lp", 0.3 } }), nullptr);
    const auto curve = envelopeFromValueTree(shuffled, makeFlatEnvelope(1.0f));

    EXPECT_EQ(curve.kind, EnvelopeKind::amp);
    ASSERT_EQ(curve.points.size(), 3u);
    EXPECT_EQ(curve.points[0].v, 0.0f);
    EXPECT_EQ(curve.points[0].c, 0.5f);
    EXPECT_EQ(curve.points[1].t, 0.5f);
    EXPECT_TRUE(curve.points[1].lock);
    EXPECT_EQ(curve.points[1].lp, 0.3f);
    EXPECT_EQ(curve.points[2].t, 1.0f);
}

TEST(SavedState, NumbersThatAreNotFiniteReadAsMissing)
{
    // Each replacement is non-finite or unreadable: NaN, an overflow to infinity, minus infinity,
    // an exponent too long to parse, an infinite guiScale and a NaN importLP.
    auto text = withParameterNode(defaultStateText(), "length", "<PARAM id=\"length\" value=\"nan\"/>")
                    .replace("id=\"outGain\" value=\"-2.0\"", "id=\"outGain\" value=\"1e999\"")
                    .replace("id=\"pitchOffset\" value=\"0.0\"", "id=\"pitchOffset\" value=\"-inf\"")
                    .replace("id=\"velocity\" value=\"0.5\"", "id=\"velocity\" value=\"1e-99999999999\"")
                    .replace("presetName=\"\"", "presetName=\"\" guiScale=\"inf\" importLP=\"nan\"");
    const juce::String hostileAmp = "<amp kind=\"amp\"><pt t=\"nan\" v=\"7\" c=\"5\"/>"
                                    "<pt t=\"0.5\" v=\"inf\" c=\"-9\" lock=\"1\" lp=\"1e300\"/>"
                                    "<pt t=\"1e30\" v=\"-3\" c=\"2e4000000000\"/></amp>";
    const juce::String hostilePitch = "<pitch kind=\"pitch\"><pt t=\"0\" v=\"1e30\" c=\"0\"/>"
                                      "<pt t=\"0.5\" v=\"-1e30\" c=\"0\"/></pitch>";
    text = text.replace("presetName=\"\"", "presetName=\"Hostile\"");
    text = text.replace(
        text.fromFirstOccurrenceOf("<pitch", true, false).upToFirstOccurrenceOf("</pitch>", true, false),
        hostilePitch);
    text = text.replace(
        text.fromFirstOccurrenceOf("<amp ", true, false).upToFirstOccurrenceOf("</amp>", true, false),
        hostileAmp);

    TamberloProcessor processor;
    // Set to 900 first, so the expected 600 shows that an unusable length does not keep the
    // current value.
    processor.setParameterValue(ParamIDs::length, 900.0f);
    restore(processor, blockOf(text));
    ASSERT_EQ(processor.presetName, "Hostile");

    const auto params = processor.readParameters();
    EXPECT_NEAR(params.length, 600.0f, 0.001f);
    EXPECT_NEAR(params.outGain, -2.0f, 0.001f);
    EXPECT_NEAR(params.pitchOffset, 0.0f, 0.001f);
    EXPECT_NEAR(params.velocity, 0.5f, 0.001f); // an exponent too long to read
    EXPECT_FALSE(processor.parameters.state.hasProperty(StateIDs::guiScale));
    EXPECT_FALSE(processor.parameters.state.hasProperty(StateIDs::importLP));

    const auto set = processor.getEnvelopes();
    expectUsableCurves(*set);
    // The NaN time reads as missing, 0, so the three amp points stay in their given order.
    ASSERT_EQ(set->amp.points.size(), 3u);
    EXPECT_EQ(set->amp.points[0].t, 0.0f);
    EXPECT_EQ(set->amp.points[0].v, 1.0f); // limited to the amount range
    EXPECT_EQ(set->amp.points[0].c, 1.0f); // curvature limited
    EXPECT_EQ(set->amp.points[1].v, 0.0f); // infinite: missing
    EXPECT_EQ(set->amp.points[1].c, -1.0f);
    EXPECT_EQ(set->amp.points[1].lp, 0.0f); // beyond single precision: missing
    // The third point's v of −3 is limited to 0, and its unreadable curvature reads as 0.
    EXPECT_EQ(set->amp.points[2].v, 0.0f);
    EXPECT_EQ(set->amp.points[2].c, 0.0f);
    // 1e30 Hz is limited to maxStoredPitchHz, and −1e30 Hz to 0.
    EXPECT_EQ(set->pitch.points[0].v, maxStoredPitchHz);
    EXPECT_EQ(set->pitch.points[1].v, 0.0f);
    // The limited curves must also render without any non-finite sample.
    EXPECT_TRUE(playsFinitely(processor));
}

TEST(SavedState, NumbersAreGuardedWhereverTheFrameworkReadsThem)
{
    // An exponent beyond an int overflows the framework's number reader; unguarded, this one
    // comes back as 10.
    const juce::String huge = "1e4294967297";
    const auto state = stateWith("presetName=\"\"", "presetName=\"Hostile\"");
    // Builds a state whose length node is replaced by the given node text.
    const auto lengthNode = [&](const juce::String& node)
    { return withParameterNode(state, "length", node); };
    const auto amp =
        state.fromFirstOccurrenceOf("<amp ", true, false).upToFirstOccurrenceOf("</amp>", true, false);
    const juce::String hostileAmp =
        "<amp kind=\"amp\"><pt t=\"0\" v=\"0.5\" c=\"0\"/><pt t=\"" + huge + "\" v=\"0.5\" c=\"0\"/></amp>";

    struct Case
    {
        const char* what;
        juce::String text;
        float length;
    };
    const Case cases[] = {
        { "a parameter node under another tag", lengthNode("<knob id=\"length\" value=\"" + huge + "\"/>"),
          600.0f },
        { "a parameter value given twice",
          lengthNode("<PARAM id=\"length\" value=\"" + huge + "\" value=\"" + huge + "\"/>"), 600.0f },
        { "a usable parameter value followed by another",
          lengthNode("<PARAM id=\"length\" value=\"700\" value=\"" + huge + "\"/>"), 700.0f },
        { "a property given twice",
          state.replace("presetName=", "guiScale=\"" + huge + "\" guiScale=\"" + huge + "\" presetName="),
          600.0f },
        { "curves after an element named in other letter case",
          state.replace("<envelopes>", "<ENVELOPES/><envelopes>").replace(amp, hostileAmp), 600.0f },
    };

    for (const auto& c : cases)
    {
        // Makes sure each edit actually changed the text, so no case passes by testing the plain
        // state.
        ASSERT_NE(c.text, state) << c.what;
        TamberloProcessor processor;
        processor.setParameterValue(ParamIDs::length, 900.0f);
        restore(processor, blockOf(c.text));
        ASSERT_EQ(processor.presetName, "Hostile") << c.what;

        EXPECT_NEAR(processor.readParameters().length, c.length, 0.001f) << c.what;
        EXPECT_FALSE(processor.parameters.state.hasProperty(StateIDs::guiScale)) << c.what;
        const auto set = processor.getEnvelopes();
        expectUsableCurves(*set);
        for (const auto& p : set->amp.points)
            EXPECT_LE(p.t, 1.0f) << c.what;
        // The unreadable number must never be written back on the next save.
        EXPECT_FALSE(stateText(saveState(processor)).contains(huge)) << c.what;
    }
}

TEST(SavedState, RestoredCurvesAreNotRescaledToTheRestoredLength)
{
    TamberloProcessor original;
    makeDistinctiveKick(original);
    const auto block = saveState(original);

    TamberloProcessor restored;
    restore(restored, block);
    // No message loop runs here, so the update the restore queued is run by hand. The curves must
    // still match afterwards.
    restored.handleAsyncUpdate(); // the length reaction the restore triggered
    expectSameCurves(*original.getEnvelopes(), *restored.getEnvelopes());
}

TEST(SavedState, SavingRefreshesTheTreeButChangesNoSound)
{
    TamberloProcessor processor;
    // A new processor has no envelopes child until its first save.
    EXPECT_FALSE(processor.parameters.state.getChildWithName(StateIDs::envelopes).isValid());

    makeDistinctiveKick(processor);
    const auto params = processor.readParameters();
    const auto curves = processor.getEnvelopes();
    // Called for its side effect: it writes the curves and the preset name into the parameter
    // tree.
    processor.createStateXml();

    const auto node = processor.parameters.state.getChildWithName(StateIDs::envelopes);
    ASSERT_TRUE(node.isValid());
    expectSameCurves(readEnvelopesFrom(processor.parameters.state), *curves);
    EXPECT_EQ(processor.parameters.state.getProperty(StateIDs::presetName).toString(), "Bass/Deep");
    // The same curve object, not a rebuilt copy, so the sound the processor plays is unchanged.
    EXPECT_EQ(processor.getEnvelopes(), curves);
    EXPECT_EQ(processor.readParameters().length, params.length);

    // Saving again rewrites the one "envelopes" child rather than adding another.
    processor.createStateXml();
    int envelopeNodes = 0;
    // Counts only children of the envelopes type; the parameter children are also in the tree.
    for (const auto& child : processor.parameters.state)
        envelopeNodes += child.hasType(StateIDs::envelopes) ? 1 : 0;
    EXPECT_EQ(envelopeNodes, 1);
}

TEST(SavedState, MutatedBlocksNeverBreakTheProcessor)
{
    TamberloProcessor source;
    makeDistinctiveKick(source);
    const auto original = saveState(source);
    const auto* originalBytes = static_cast<const char*>(original.getData());
    const int size = (int) original.getSize();

    TamberloProcessor processor;
    // A fixed seed makes all 3000 rounds the same on every run, so a failure can be reproduced.
    juce::Random random(20240611);
    const char* const replacements[] = { "nan", "-", "1e39", "inf", "<", "\"", "&", "9999999", "/>", "" };

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock block(originalBytes, (size_t) size);
        auto* bytes = static_cast<char*>(block.getData());
        // Rotates through five kinds of damage, each used 600 times.
        switch (round % 5)
        {
            case 0: // a few flipped bytes anywhere, header included
                // One to four single-bit flips at random offsets, header included.
                for (int n = random.nextInt({ 1, 5 }); --n >= 0;)
                    bytes[random.nextInt(size)] ^= (char) (1 << random.nextInt(8));
                break;
            case 1: // cut short
                // Keeps between 0 and size − 1 bytes.
                block.setSize((size_t) random.nextInt(size));
                break;
            case 2: // a length field that lies
                // A random int can be negative or far larger than the block.
                setLengthField(block, (juce::uint32) random.nextInt());
                break;
            case 3: // a number or a piece of markup replaced inside the text
            {
                // Edits the original text and wraps it in a correct header, so only the XML
                // content is damaged.
                auto text = stateText(original);
                const int at = random.nextInt(text.length());
                const int span = random.nextInt({ 1, 6 });
                text = text.replaceSection(at, span,
                                           replacements[random.nextInt((int) std::size(replacements))]);
                block = blockOf(text);
                break;
            }
            default: // a stretch of random bytes
            {
                const int at = random.nextInt(size);
                // Up to 16 random bytes, fewer near the end of the block.
                for (int i = at; i < juce::jmin(size, at + 16); ++i)
                    bytes[i] = (char) random.nextInt(256);
                break;
            }
        }
        // One processor takes every round, so damage from earlier rounds could build up.
        restore(processor, block);
    }

    expectUsableCurves(*processor.getEnvelopes());
    const auto params = processor.readParameters();
    // Length must stay finite and within 50 to 3000.
    EXPECT_TRUE(std::isfinite(params.length) && params.length >= 50.0f && params.length <= 3000.0f);
    EXPECT_TRUE(playsFinitely(processor));

    // And the processor still takes a good state afterwards.
    restore(processor, original);
    expectSameCurves(*source.getEnvelopes(), *processor.getEnvelopes());
}

TEST(StateThreadStress, HostSavingOnItsOwnThreadAlwaysGetsAWholeState)
{
    TamberloProcessor processor;
    makeDistinctiveKick(processor);
    const auto kick = saveState(processor);
    TamberloProcessor plain;
    const auto defaults = saveState(plain);

    // The host thread saves over and over while the main thread restores and edits properties.
    // Every block it gets must parse with readStateBlock.
    std::atomic<bool> done { false };
    std::atomic<int> broken { 0 };
    std::thread host(
        [&]
        {
            while (!done.load())
            {
                const auto block = saveState(processor);
                if (readStateBlock(block.getData(), (int) block.getSize()) == nullptr)
                    ++broken;
            }
        });

    for (int i = 0; i < 200; ++i)
    {
        // Even rounds restore the defaults and odd rounds the distinctive kick, so each restore
        // replaces the whole tree.
        restore(processor, (i % 2) == 0 ? defaults : kick);
        processor.setStateProperty(StateIDs::guiScale, 0.5 + 0.01 * i);
        processor.removeStateProperty(StateIDs::importedTop);
    }
    done = true;
    host.join();
    EXPECT_EQ(broken.load(), 0);
}

TEST(SafeXml, AcceptsWhatTheFrameworkWritesForAState)
{
    TamberloProcessor processor;
    makeDistinctiveKick(processor);
    // Characters that need escaping in XML, a non-ASCII letter, a tab, a newline and a control
    // character.
    processor.presetName = juce::String(juce::CharPointer_UTF8("Odd <&> \"name\" '\xc3\xa9' \t\n\x01"));
    auto xml = processor.createStateXml();

    // Both the single-line and the indented output must pass the shape check and parse.
    for (const auto& format : { juce::XmlElement::TextFormat().singleLine(), juce::XmlElement::TextFormat() })
    {
        const auto text = xml->toString(format);
        ASSERT_TRUE(hasSafeXmlShape(text, maxXmlNesting));
        auto parsed = parseXmlSafely(text);
        ASSERT_NE(parsed, nullptr);
        // false keeps attribute order significant, so the parse must give the attributes back in
        // the order written.
        EXPECT_TRUE(parsed->isEquivalentTo(xml.get(), false));
    }
}

TEST(SafeXml, RefusesShapesTheParserWouldReadDifferentlyOrTooDeeply)
{
    // The closing tags inside the comment do not count, so the depth keeps growing with the 40
    // tags after it and exceeds the limit.
    juce::String hiddenDepth = "<a><!-- </a></a></a></a> -->";
    for (int i = 0; i < 40; ++i)
        hiddenDepth << "<b>";

    const std::vector<std::pair<const char*, juce::String>> refused = {
        { "too deep", hiddenDepth },
        { "doctype", "<!DOCTYPE a><a/>" },
        { "cdata", "<a><![CDATA[</a>]]></a>" },
        { "instruction inside", "<a><?pi x?></a>" },
        { "named entity", "<a>&foo;</a>" },
        { "entity running past the quote", "<a b=\"&x\"><c/><c/>;\"/></a>" },
        { "unquoted attribute", "<a b=1/>" },
        { "quote where a name belongs", "<a b\"c\"=\"1\"><d/></a>" },
        { "tag never closed", "<a><b></b>" },
        { "comment never closed", "<a><!-- </a>" },
        { "no element", "  <?xml version=\"1.0\"?>  " },
        { "space after the bracket", "< a/>" },
        { "numeric reference out of range", "<a b=\"&#1114112;\"/>" },
        { "numeric reference zero", "<a>&#0;</a>" },
        { "empty", "" },
    };
    for (const auto& [name, text] : refused)
    {
        EXPECT_FALSE(hasSafeXmlShape(text, maxXmlNesting)) << name;
        EXPECT_EQ(parseXmlSafely(text), nullptr) << name;
    }

    juce::String deepest;
    // Exactly maxXmlNesting levels, with character and entity references in an attribute, must
    // pass, so the limit is inclusive.
    for (int i = 0; i < maxXmlNesting; ++i)
        deepest << "<a x='&#x41;&amp;'>";
    for (int i = 0; i < maxXmlNesting; ++i)
        deepest << "</a>";
    EXPECT_TRUE(hasSafeXmlShape(deepest, maxXmlNesting));
    // A comment holding a closing tag, and junk after the root, both pass the shape check.
    EXPECT_TRUE(
        hasSafeXmlShape("<!-- c --><a>text &lt; <b/><!-- </a> --></a> trailing junk <", maxXmlNesting));
}
