/*
 * Converts envelope sets to and from the state tree and cleans the XML of a loaded state before it
 * is applied. Writing stores each curve as a child of the envelopes node, with one point node per
 * point. Reading rebuilds each curve from the child of its type and falls back to a default curve
 * when that child is missing or too short. readStateBlock decodes a binary block and parses its
 * text only after the safety scan.
 */
#include "engine/files/StateXml.h"

#include "engine/files/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>

namespace
{
const juce::Identifier pointType { "pt" };
const juce::Identifier kindID { "kind" };
const juce::Identifier tID { "t" };
const juce::Identifier vID { "v" };
const juce::Identifier cID { "c" };
const juce::Identifier lockID { "lock" };
const juce::Identifier lpID { "lp" };
// These are listed in curve index order. Writing and reading both index this array, so a curve is
// found by its type and not by its position among the children.
const juce::Identifier curveTypes[numCurves] = { "pitch", "amp", "clickAmp", "dist", "harm" };

// The parameter tree's own name for a parameter node's value.
const juce::Identifier paramValue { "value" };

// Rejects NaN, infinities, and finite doubles beyond float range.
bool fitsInFloat(double d)
{
    return std::isfinite(d) && std::abs(d) <= (double) std::numeric_limits<float>::max();
}

// A number that a float cannot hold counts as missing.
float readFloat(const juce::var& value, float whenMissing)
{
    const double d = value;
    return fitsInFloat(d) ? (float) d : whenMissing;
}

// The framework's number reader overflows an int on an exponent of ten digits or more; such a
// number is absurd in a state anyway, so it counts as missing before anything reads it.
bool hasModestExponents(const juce::String& text)
{
    // "1e00000123" passes, because leading zeros are skipped and three digits remain, while
    // "1e123456" fails at its sixth digit. Every 'e' is checked, but an 'e' followed by letters
    // counts no digits and so passes.
    constexpr int maxExponentDigits = 5;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        if (*p != 'e' && *p != 'E')
            continue;
        auto digits = p + 1;
        if (*digits == '+' || *digits == '-')
            ++digits;
        while (*digits == '0')
            ++digits;
        int count = 0;
        while (digits.isDigit())
        {
            ++digits;
            if (++count > maxExponentDigits)
                return false;
        }
    }
    return true;
}

bool isUsableNumber(const juce::String& text)
{
    // The exponent check runs first, so getDoubleValue only sees an exponent that has at most five
    // significant digits.
    return hasModestExponents(text) && fitsInFloat(text.getDoubleValue());
}

int countAttributes(const juce::XmlElement& element, const juce::Identifier& name)
{
    int count = 0;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        count += element.getAttributeName(i) == name.toString() ? 1 : 0;
    return count;
}

// Every reader takes the first attribute of a name; a second one comes to light only when the
// first is removed. So a number is kept once, and only when that first one is usable.
void removeUnusableNumber(juce::XmlElement& element, const juce::Identifier& name)
{
    // Take v="0.5" then v="2": the count is 2 and the first value is usable, so both are removed
    // and "0.5" is set once. If the first is v="1e99" instead, both are removed and nothing
    // returns, so readers find the value missing.
    const int count = countAttributes(element, name);
    if (count == 0)
        return;
    const auto first = element.getStringAttribute(name);
    const bool usable = isUsableNumber(first);
    if (count == 1 && usable)
        return;
    for (int i = 0; i < count; ++i)
        element.removeAttribute(name);
    if (usable)
        element.setAttribute(name, first);
}

// The curves are read from the first child named exactly "envelopes".
juce::XmlElement* envelopesElement(const juce::XmlElement& state)
{
    for (auto* child : state.getChildIterator())
        if (child->getTagName() == StateIDs::envelopes.toString())
            return child;
    return nullptr;
}

void removeTextContent(juce::XmlElement& element)
{
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        removeTextContent(*child);
}

Envelope fallbackFor(int index)
{
    // Pitch, amp and click-amp curves get their own defaults, and every other index gets a flat
    // curve at 1.
    switch (index)
    {
        case pitchCurve: return makeDefaultPitchEnvelope();
        case ampCurve: return makeDefaultAmpEnvelope();
        case clickAmpCurve: return makeDefaultClickEnvelope();
        default: return makeFlatEnvelope(1.0f);
    }
}
} // namespace

juce::ValueTree Envelope::envelopeToValueTree(const juce::Identifier& type) const
{
    juce::ValueTree node(type);
    node.setProperty(kindID, isPitch() ? "pitch" : "amp", nullptr);
    for (const auto& p : points)
    {
        juce::ValueTree pt(pointType);
        pt.setProperty(tID, (double) p.t, nullptr);
        pt.setProperty(vID, (double) p.v, nullptr);
        pt.setProperty(cID, (double) p.c, nullptr);
        if (p.lock)
        {
            pt.setProperty(lockID, 1, nullptr);
            pt.setProperty(lpID, (double) p.lp, nullptr);
        }
        node.appendChild(pt, nullptr);
    }
    return node;
}

Envelope envelopeFromValueTree(const juce::ValueTree& node, const Envelope& fallback)
{
    // A curve needs at least two points, or the fallback is returned whole. The kind comes from
    // the fallback, and the stored "kind" property is never read. v is clamped to
    // 0..maxStoredPitchHz for pitch and 0..1 otherwise, and c to -1..1. t and lp are kept as read
    // before sortByTime runs.
    if (!node.isValid() || node.getNumChildren() < 2)
        return fallback;

    Envelope e;
    e.kind = fallback.kind;
    const float maxValue = e.isPitch() ? maxStoredPitchHz : 1.0f;
    e.points.reserve((size_t) node.getNumChildren());
    for (const auto& child : node)
    {
        EnvelopePoint p;
        p.t = readFloat(child.getProperty(tID), 0.0f);
        p.v = juce::jlimit(0.0f, maxValue, readFloat(child.getProperty(vID), 0.0f));
        p.c = juce::jlimit(-1.0f, 1.0f, readFloat(child.getProperty(cID), 0.0f));
        p.lock = (bool) child.getProperty(lockID);
        p.lp = readFloat(child.getProperty(lpID), 0.0f);
        e.points.push_back(p);
    }
    e.sortByTime();
    return e;
}

void writeEnvelopesTo(juce::ValueTree& state, const EnvelopeSet& set)
{
    // The existing node is reused and cleared, so repeated writes leave no stale or duplicate
    // curve.
    auto node = state.getChildWithName(StateIDs::envelopes);
    if (!node.isValid())
    {
        node = juce::ValueTree(StateIDs::envelopes);
        state.appendChild(node, nullptr);
    }
    node.removeAllChildren(nullptr);
    for (int i = 0; i < numCurves; ++i)
        node.appendChild(set.curve(i).envelopeToValueTree(curveTypes[i]), nullptr);
}

EnvelopeSet readEnvelopesFrom(const juce::ValueTree& state)
{
    // A missing envelopes node gives an invalid tree whose children are invalid too, so every
    // curve then takes its fallback.
    const auto node = state.getChildWithName(StateIDs::envelopes);
    EnvelopeSet set;
    for (int i = 0; i < numCurves; ++i)
        set.curve(i) = envelopeFromValueTree(node.getChildWithName(curveTypes[i]), fallbackFor(i));
    // Phase locks are never restored from the state, so the set is returned with none.
    set.phaseLocks.clear();
    return set;
}

void removeUnusableStateValues(juce::XmlElement& state)
{
    // Text nodes are removed at every depth before any number is checked.
    removeTextContent(state);
    for (auto* id : { &StateIDs::importLP, &StateIDs::clickScale, &StateIDs::guiScale })
        removeUnusableNumber(state, *id);

    // The parameter tree applies the "value" of every child whose "id" names a parameter,
    // whatever the child's tag; every child is cleaned, so none of those is missed.
    for (auto* child : state.getChildIterator())
        removeUnusableNumber(*child, paramValue);

    // Only the first envelopes element is cleaned, because that is the one the curves are read
    // from.
    if (auto* envelopes = envelopesElement(state))
        for (auto* curve : envelopes->getChildIterator())
            for (auto* point : curve->getChildIterator())
                for (auto* id : { &tID, &vID, &cID, &lpID })
                    removeUnusableNumber(*point, *id);
}

void writeStateBlock(const juce::XmlElement& xml, juce::MemoryBlock& destData)
{
    juce::AudioProcessor::copyXmlToBinary(xml, destData);
}

std::unique_ptr<juce::XmlElement> readStateBlock(const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    // The block is a 4-byte little-endian tag and a 4-byte length, followed by UTF-8 text. A block
    // of 8 bytes or fewer holds no text.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != magic)
        return nullptr;

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    if (length <= 0)
        return nullptr;

    const auto* text = static_cast<const char*>(data) + 8;
    // The length is capped at the bytes present, so sizeInBytes 20 with a length of 100 reads 12
    // bytes. Invalid UTF-8 is refused before any String is built from it.
    const int count = juce::jmin(length, sizeInBytes - 8);
    if (!juce::CharPointer_UTF8::isValidString(text, count))
        return nullptr;
    return parseXmlSafely(juce::String::fromUTF8(text, count));
}
