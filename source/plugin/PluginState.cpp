#include "PluginState.h"

#include "VorlaPulsorAudioProcessor.h"

#include <charconv>
#include <cmath>

namespace
{
const juce::String kRoot ("Pulsor");
const juce::String kSequencerElement ("sequencerDataElement");
const juce::String kTrigPrefix ("sequencerData_trig_");
const juce::String kOpenPrefix ("sequencerData_open_");

juce::String slotTypeKey (int k) { return "drum_slot_" + juce::String (k) + "_type"; }
juce::String paramKey (int i) { return "param_" + juce::String (i); }
juce::String routingKey (int j) { return "instrument_buffer_to_group_" + juce::String (j); }

/** The shortest text that reads back to the same double, whatever the host's locale. */
juce::String exactDouble (double v)
{
    char text[32];
    const auto result = std::to_chars (std::begin (text), std::end (text), v);
    return juce::String (text, (size_t) (result.ptr - text));
}

void writePatterns (const SequencerSettings& sequencer, juce::XmlElement& root)
{
    auto* element = root.createNewChildElement (kSequencerElement);

    for (int k = 0; k < SequencerSettings::kNumSteps; ++k)
    {
        if (sequencer.trig (k))
            element->createNewChildElement (kTrigPrefix + juce::String (k))->addTextElement ("y");

        if (sequencer.open (k))
            element->createNewChildElement (kOpenPrefix + juce::String (k))->addTextElement ("y");
    }
}

void readPatterns (SequencerSettings& sequencer, const juce::XmlElement& root)
{
    if (auto* element = root.getChildByName (kSequencerElement))
    {
        sequencer.clearPatterns();

        for (auto* child : element->getChildIterator())
        {
            const auto name = child->getTagName();
            const auto k = PluginState::trailingIndex (name);

            if (! SequencerSettings::isValidStepIndex (k))
                continue;

            if (name.contains ("trig"))
                sequencer.setTrig (k, true);
            else if (name.contains ("open"))
                sequencer.setOpen (k, true);
        }
    }
    else if (root.hasAttribute (kTrigPrefix + "1"))
    {
        // The earlier form kept the patterns as root attributes.
        for (int k = 0; k < SequencerSettings::kNumSteps; ++k)
        {
            if (root.hasAttribute (kTrigPrefix + juce::String (k)))
            {
                sequencer.setTrig (k, root.getBoolAttribute (kTrigPrefix + juce::String (k)));
                sequencer.setOpen (k, root.getBoolAttribute (kOpenPrefix + juce::String (k)));
            }
        }
    }
}
} // namespace

namespace PluginState
{
std::optional<double> parseDouble (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    double value = 0.0;
    const auto result = std::from_chars (utf8.data(), utf8.data() + utf8.size(), value);

    if (result.ec != std::errc() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

int trailingIndex (const juce::String& name)
{
    const auto digits = name.fromLastOccurrenceOf ("_", false, false);

    if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
        return -1;

    return digits.getIntValue();
}

juce::String toXmlText (VorlaPulsorAudioProcessor& processor)
{
    auto& model = processor.getModel();
    auto& engine = processor.getEngine();

    model.slotTable.recomputeFirstNotes();

    juce::XmlElement root (kRoot);
    root.setAttribute ("data_version", "1");

    for (int i = 0; i < ParamLayout::kNumParameters; ++i)
        root.setAttribute (paramKey (i), exactDouble (model.params.raw (i)));

    for (int k = 0; k < SlotTable::kNumUserSlots; ++k)
    {
        if (engine.getSlot (k).getType() == DrumType::kEmpty && model.slotTable.type (k) != DrumType::kEmpty)
        {
            engine.rebuildSlotsIfNeeded();
            break;
        }
    }

    for (int k = 0; k < SlotTable::kNumUserSlots; ++k)
        root.setAttribute (slotTypeKey (k), model.slotTable.type (k));

    for (int j = 0; j < SlotTable::kNumSlots; ++j)
        root.setAttribute (routingKey (j), engine.getRenderEntry (j).toGroup2.load());

    auto& sequencer = model.sequencer;
    root.setAttribute ("sequencerMode", sequencer.sequencerMode.load() ? 1 : 0);
    root.setAttribute ("sequencerShuffle", exactDouble (sequencer.sequencerShuffle.load()));
    root.setAttribute ("sequencerType", sequencer.sequencerType.load());
    writePatterns (sequencer, root);

    return root.toString();
}

void write (VorlaPulsorAudioProcessor& processor, juce::MemoryBlock& destination)
{
    const auto text = toXmlText (processor);
    destination.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool read (VorlaPulsorAudioProcessor& processor, const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;

    auto& model = processor.getModel();
    auto& engine = processor.getEngine();

    model.slotTable.recomputeFirstNotes();

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data), sizeInBytes);
    const auto root = juce::XmlDocument::parse (text);

    if (root == nullptr)
        return false;

    for (int k = 0; k < SlotTable::kNumUserSlots; ++k)
    {
        auto type = root->getIntAttribute (slotTypeKey (k), DrumType::kKick);

        if (! DrumType::isValid (type))
            type = DrumType::kEmpty;

        model.slotTable.setType (k, type);

        if (engine.getSlot (k).isReady() && engine.getSlot (k).getContents() != nullptr)
            engine.rebuildSlot (k);

        engine.refreshSlot (k);
    }

    for (int i = 0; i < ParamLayout::kNumParameters; ++i)
    {
        const auto key = paramKey (i);

        if (! root->hasAttribute (key))
            model.params.store (i, 0.0);
        else if (const auto value = parseDouble (root->getStringAttribute (key)))
            processor.setParameterValue (i, static_cast<float> (*value));
    }

    for (int j = 0; j < SlotTable::kNumSlots; ++j)
        engine.getRenderEntry (j).toGroup2 = root->getIntAttribute (routingKey (j), 0);

    auto& sequencer = model.sequencer;
    sequencer.sequencerMode = root->getBoolAttribute ("sequencerMode", false);
    sequencer.sequencerShuffle = static_cast<float> (parseDouble (root->getStringAttribute ("sequencerShuffle")).value_or (0.0));
    sequencer.sequencerType = root->getIntAttribute ("sequencerType", 0);
    readPatterns (sequencer, *root);

    model.slotTable.recomputeFirstNotes();
    engine.clearPendingRebuild();
    engine.setGainsDirty();
    model.aggregator->publish (EventIds::kStateLoaded, 0, 1);
    return true;
}
} // namespace PluginState
