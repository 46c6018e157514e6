// The built VST3 bundle, loaded the way a host loads it: through the framework's own VST3 hosting.

#include "editor/window/TamberloEditor.h"
#include "engine/files/StateXml.h"
#include "engine/processor/TamberloProcessor.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace
{
// tests/VellmorTests sits in <build>/tests; the bundle in <build>/plugin.
juce::File builtBundle()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile)
        .getParentDirectory()
        .getParentDirectory()
        .getChildFile("plugin/Vellmor_artefacts/Release/VST3/Vellmor.vst3");
}

// The plug-ins the framework's host finds when it scans the folder that holds the bundle: the
// bundle itself on Linux; on Windows the module inside it, since this version of the framework's
// host takes only a module file there (given the bundle folder, it finds nothing in it).
juce::StringArray scannedPlugins(juce::VST3PluginFormat& format)
{
    return format.searchPathsForPlugins(juce::FileSearchPath(builtBundle().getParentDirectory().getFullPathName()),
                                        true, false);
}

// The names in the plug-in's program lists, as a VST3 host reads them from the component. (The
// framework's host lists programs only when there is a program-change parameter, which a plug-in
// with one program does not have.)
juce::StringArray programNames(const juce::AudioPluginInstance& plugin)
{
    struct ProgramNameReader : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override
        {
            Steinberg::Vst::IUnitInfo* units = nullptr;
            auto* component = client.getIComponentPtr();
            if (component == nullptr ||
                component->queryInterface(Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**>(&units)) !=
                    Steinberg::kResultOk)
                return;

            for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
            {
                Steinberg::Vst::ProgramListInfo info {};
                if (units->getProgramListInfo(list, info) != Steinberg::kResultOk)
                    continue;
                for (Steinberg::int32 program = 0; program < info.programCount; ++program)
                {
                    Steinberg::Vst::String128 name {};
                    units->getProgramName(info.id, program, name);
                    using Utf16 = juce::CharPointer_UTF16::CharType;
                    names.add(juce::String(juce::CharPointer_UTF16(reinterpret_cast<const Utf16*>(name))));
                }
            }
            units->release();
        }

        juce::StringArray names;
    };

    ProgramNameReader reader;
    plugin.getExtensions(reader);
    return reader.names;
}

// The built plug-in, as a host instantiates it.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin()
{
    juce::VST3PluginFormat format;
    const auto found = scannedPlugins(format);
    juce::OwnedArray<juce::PluginDescription> types;
    if (found.size() == 1)
        format.findAllTypesForFile(types, found[0]);
    if (types.size() != 1)
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription(*types[0], 44100.0, 512, error);
}

// A host's saved project for the plug-in: the component state is the instrument's own state block.
juce::MemoryBlock hostStateHolding(const juce::MemoryBlock& instrumentState)
{
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(instrumentState.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(state, block);
    return block;
}

const char* const parameterNames[] = {
    "Length",      "Pitch Offset", "Keytrack",    "Velocity Amt", "Osc On",      "Harmonics",  "Harmonic 2",
    "Harmonic 3",  "Harmonic 4",   "Osc Drive",   "Osc Gain",     "Osc Phase",   "Click On",   "Click Gain",
    "Click Pitch", "Click Start",  "Click Length", "Click HP",    "Click LP",    "Dist Type",  "Dist Amount",
    "Dist Mix",    "Dist Gain",    "Dist HP",     "Dist LP",      "Output",      "Shape",
};
} // namespace

TEST(PluginHosting, BuiltBundleLoadsAndPlaysTheKick)
{
    const auto bundle = builtBundle();
    ASSERT_TRUE(bundle.isDirectory()) << bundle.getFullPathName();

    juce::VST3PluginFormat format;
    const auto found = scannedPlugins(format);
    ASSERT_EQ(found.size(), 1) << found.joinIntoString(", ");
    EXPECT_TRUE(juce::File(found[0]) == bundle || juce::File(found[0]).isAChildOf(bundle)) << found[0];
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, found[0]);
    ASSERT_EQ(types.size(), 1);
    EXPECT_EQ(types[0]->name, "Vellmor");
    EXPECT_EQ(types[0]->manufacturerName, "Quintelle Audio");
    EXPECT_TRUE(types[0]->isInstrument);

    juce::String error;
    auto plugin = format.createInstanceFromDescription(*types[0], 44100.0, 512, error);
    ASSERT_NE(plugin, nullptr) << error;
    EXPECT_EQ(plugin->getName(), "Vellmor");
    // One program, named after the product: a nameless one fails Steinberg's validator and shows
    // as a blank entry in a host's program menu.
    EXPECT_EQ(programNames(*plugin).joinIntoString(" | "), "Vellmor");

    // The instrument's own 27 parameters, in order, and no MIDI-controller stand-ins; the
    // wrapper's bypass switch is the only other one a host sees.
    juce::StringArray names;
    for (auto* parameter : plugin->getParameters())
        if (parameter != plugin->getBypassParameter())
            names.add(parameter->getName(100));
    ASSERT_EQ(names.size(), 27) << names.joinIntoString(", ");
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(names[i], parameterNames[i]);
    EXPECT_LE(plugin->getParameters().size(), 28);

    // The plug-in announces its latency when it is switched on; the host hears of it through
    // its message loop.
    plugin->prepareToPlay(44100.0, 512);
    for (int i = 0; i < 300 && plugin->getLatencySamples() != 66; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_EQ(plugin->getLatencySamples(), 66);

    const int channels = std::max(plugin->getTotalNumOutputChannels(), 1);
    juce::AudioBuffer<float> buffer(channels, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    int firstSound = -1;
    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        midi.clear();
        if (block == 2)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 127), 100);
        plugin->processBlock(buffer, midi);
        for (int i = 0; i < 512; ++i)
        {
            const float x = buffer.getSample(0, i);
            ASSERT_TRUE(std::isfinite(x));
            if (firstSound < 0 && std::abs(x) > 1e-4f)
                firstSound = block * 512 + i;
            peak = std::max(peak, std::abs(x));
        }
    }
    plugin->releaseResources();

    EXPECT_EQ(firstSound, 2 * 512 + 100 + 66); // the kick, behind the de-click delay
    EXPECT_GT(peak, 0.3f);
    EXPECT_LT(peak, 2.0f);
}

// The plug-in window is the base size times the host's display scale times the user's scale, from
// the project or, without one there, from the settings file; a new display scale keeps the user's.
TEST(PluginHosting, ViewOpensAtTheUsersScaleTimesTheHosts)
{
    ASSERT_TRUE(builtBundle().isDirectory()) << builtBundle().getFullPathName();
    const auto settings = TamberloEditor::getSettingsFile();
    ASSERT_NE(settings.getFullPathName().indexOf("scratch"), -1) << "tests must only touch the scratch home";

    struct Case
    {
        const char* name;
        std::optional<double> projectScale;
        std::optional<double> settingsScale;
        float hostScale;
        juce::Rectangle<int> size;     // at the host's scale
        juce::Rectangle<int> userSize; // back at display scale 1
    };
    const Case cases[] = {
        {"project 0.9", 0.9, std::nullopt, 1.0f, {882, 652}, {882, 652}},
        {"settings 1.25, nothing in the project", std::nullopt, 1.25, 1.0f, {1225, 905}, {1225, 905}},
        {"project 3 is limited", 3.0, 0.75, 1.0f, {1470, 1086}, {1470, 1086}},
        {"nothing anywhere", std::nullopt, std::nullopt, 1.0f, {980, 724}, {980, 724}},
        {"display scale 2 and 1.25", 1.25, std::nullopt, 2.0f, {2450, 1810}, {1225, 905}},
        {"display scale 1.5 and the settings' 0.5", std::nullopt, 0.5, 1.5f, {735, 543}, {490, 362}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        settings.getParentDirectory().deleteRecursively();
        if (c.settingsScale)
        {
            juce::PropertiesFile file(settings, {});
            file.setValue("guiScale", *c.settingsScale);
            ASSERT_TRUE(file.save());
        }

        auto plugin = loadBuiltPlugin();
        ASSERT_NE(plugin, nullptr);
        if (c.projectScale)
        {
            TamberloProcessor saved;
            saved.setStateProperty(StateIDs::guiScale, *c.projectScale);
            juce::MemoryBlock instrumentState;
            saved.getStateInformation(instrumentState);
            const auto project = hostStateHolding(instrumentState);
            plugin->setStateInformation(project.getData(), (int) project.getSize());
        }

        std::unique_ptr<juce::AudioProcessorEditor> view(plugin->createEditorIfNeeded());
        ASSERT_NE(view, nullptr);
        if (c.hostScale != 1.0f)
            view->setScaleFactor(c.hostScale);
        EXPECT_EQ(view->getLocalBounds().toString().toStdString(), c.size.toString().toStdString());

        // The window moves to a display at 100 %: the user's scale stays.
        view->setScaleFactor(1.0f);
        EXPECT_EQ(view->getLocalBounds().toString().toStdString(), c.userSize.toString().toStdString());
        view.reset();
    }
    settings.getParentDirectory().deleteRecursively();
}

// A host that moves the window between displays sets a new scale each time: the view is always the
// base size times the host's scale times the user's, however often that happens.
TEST(PluginHosting, ViewSizeDoesNotDriftAcrossHostScaleChanges)
{
    ASSERT_TRUE(builtBundle().isDirectory()) << builtBundle().getFullPathName();
    const auto settings = TamberloEditor::getSettingsFile();
    ASSERT_NE(settings.getFullPathName().indexOf("scratch"), -1) << "tests must only touch the scratch home";

    struct Case
    {
        double userScale;
        std::vector<float> hostScales; // in this order, each after the last
    };
    const Case cases[] = {
        {1.25, {1.5f, 1.0f, 1.5f, 1.0f, 1.5f, 1.0f, 1.5f, 1.0f, 1.5f, 1.0f, 1.5f, 1.0f, 1.5f, 1.0f, 1.5f, 1.0f,
                1.5f, 1.0f, 1.5f, 1.0f}},
        {0.75, {1.5f, 1.0f, 1.5f, 1.0f, 1.5f, 1.0f, 1.5f, 1.0f, 1.5f, 1.0f, 1.5f, 1.0f, 1.5f, 1.0f, 1.5f, 1.0f,
                1.5f, 1.0f, 1.5f, 1.0f}},
        {1.25, {1.75f, 1.25f, 2.0f, 1.5f, 1.0f, 1.75f, 1.25f, 1.0f}},
        {0.5, {1.25f, 1.75f, 1.5f, 1.0f, 2.0f, 1.25f, 1.0f}},
        {1.0, {1.5f, 1.0f, 1.25f, 1.0f, 1.75f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        settings.getParentDirectory().deleteRecursively();
        juce::PropertiesFile file(settings, {});
        file.setValue("guiScale", c.userScale);
        ASSERT_TRUE(file.save());

        auto plugin = loadBuiltPlugin();
        ASSERT_NE(plugin, nullptr);
        std::unique_ptr<juce::AudioProcessorEditor> view(plugin->createEditorIfNeeded());
        ASSERT_NE(view, nullptr);
        std::string steps;
        for (const float host : c.hostScales)
        {
            view->setScaleFactor(host);
            steps += " " + std::to_string(host);
            const juce::Rectangle<int> expected(juce::roundToInt(980.0 * host * c.userScale),
                                                juce::roundToInt(724.0 * host * c.userScale));
            const auto size = view->getLocalBounds();
            EXPECT_LE(std::abs(size.getWidth() - expected.getWidth()), 1) << c.userScale << " after" << steps;
            EXPECT_LE(std::abs(size.getHeight() - expected.getHeight()), 1) << c.userScale << " after" << steps;
        }
        view->setScaleFactor(1.0f);
        EXPECT_EQ(view->getLocalBounds().toString().toStdString(),
                  juce::Rectangle<int>(juce::roundToInt(980.0 * c.userScale), juce::roundToInt(724.0 * c.userScale))
                      .toString()
                      .toStdString())
            << c.userScale << " after" << steps;
        view.reset();
    }
    settings.getParentDirectory().deleteRecursively();
}
