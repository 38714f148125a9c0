#include "PluginState.h"

#include "StateXml.h"
#include "VorlaPulsorAudioProcessor.h"
#include "voices/hihat/HiHatSlot.h"
#include "voices/kick/KickSlot.h"
#include "voices/morpha/MorphaSlot.h"
#include "voices/sample/SampleLoader.h"
#include "voices/sample/SampleSlot.h"
#include "voices/snare/SnareSlot.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace
{
constexpr std::string_view kRootName = "Pulsor";
constexpr std::string_view kSequencerElement = "sequencerDataElement";
constexpr std::string_view kTrigPrefix = "sequencerData_trig_";
constexpr std::string_view kOpenPrefix = "sequencerData_open_";
constexpr std::string_view kSplinePrefix = "splineData_";
constexpr std::string_view kLastThumpKey = "lastOpenedThumpFileOrDir";
constexpr std::string_view kYes = "y";

/** What the document holds besides embedded samples. */
constexpr size_t kTypicalDocumentBytes = 160 * 1024;

/** The longest embedded sample a slot prepares, as Base64; longer text is not decoded. */
constexpr size_t kMaxSampleText = Base64Text::encodedLength ((size_t) SampleLoader::kMaxEmbeddedBytes);

/** Far more than the parameters, names, paths, shapes and patterns of any state take. */
constexpr size_t kMaxTextBesidesSamples = 8 * 1024 * 1024;

/** A state larger than ten embedded samples and the rest is refused unread. */
constexpr size_t kMaxStateBytes = SlotTable::kNumUserSlots * kMaxSampleText + kMaxTextBesidesSamples;

//==============================================================================
/** An attribute or element name made of a prefix, a number and a suffix, without allocating. */
class Key
{
public:
    Key (std::string_view prefix, int number, std::string_view suffix = {}) noexcept
    {
        // std::copy, not memcpy: an empty view may carry a null pointer.
        std::copy (prefix.begin(), prefix.end(), text);
        auto* end = std::to_chars (text + prefix.size(), text + sizeof (text), number).ptr;
        std::copy (suffix.begin(), suffix.end(), end);
        length = (size_t) (end - text) + suffix.size();
    }

    operator std::string_view() const noexcept { return { text, length }; }

private:
    char text[64];
    size_t length = 0;
};

/** Decimal text of a number, independent of the locale. */
class Number
{
public:
    explicit Number (int value) noexcept : length ((size_t) (std::to_chars (text, text + sizeof (text), value).ptr - text)) {}

    /** The shortest text that reads back to exactly this double. */
    explicit Number (double value) noexcept
        : length ((size_t) (std::to_chars (text, text + sizeof (text), value).ptr - text))
    {
    }

    operator std::string_view() const noexcept { return { text, length }; }

private:
    char text[32];
    size_t length;
};

/** float(v), or nothing when v is beyond the float range (the conversion would be undefined). */
std::optional<float> asFloat (double v) noexcept
{
    if (! std::isfinite (v) || std::abs (v) > (double) FLT_MAX)
        return std::nullopt;

    return static_cast<float> (v);
}

juce::String toJuceString (std::string_view text)
{
    return text.empty() ? juce::String() : juce::String::fromUTF8 (text.data(), (int) text.size());
}

std::string_view trimBlanks (std::string_view text) noexcept
{
    const auto isBlank = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };

    while (! text.empty() && isBlank (text.front()))
        text.remove_prefix (1);

    while (! text.empty() && isBlank (text.back()))
        text.remove_suffix (1);

    return text;
}

/** An integer as juce::String::getIntValue reads it (leading digits, optional sign, 0 for none),
    kept within the int range. */
int parseInt (std::string_view text) noexcept
{
    text = trimBlanks (text);
    auto negative = false;

    if (! text.empty() && (text.front() == '-' || text.front() == '+'))
    {
        negative = text.front() == '-';
        text.remove_prefix (1);
    }

    long long value = 0;

    for (auto c : text)
    {
        if (c < '0' || c > '9')
            break;

        value = std::min (value * 10 + (c - '0'), (long long) INT_MAX + 1);
    }

    return (int) juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, negative ? -value : value);
}

/** A boolean as JUCE's XML reader takes it: true when the text starts with 1, t or y. */
bool parseBool (std::string_view text) noexcept
{
    text = trimBlanks (text);
    return ! text.empty() && juce::String ("1tTyY").containsChar ((juce::juce_wchar) (unsigned char) text.front());
}

/** A path from a state names something on this machine only when it is absolute; a relative
    one would depend on the host's working folder. */
juce::File fileFromState (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

std::shared_ptr<ThumpPlayer> thumpPlayerOf (DrumSlot& slot)
{
    auto* kick = slot.getContentsAs<KickSlotContents>();
    return kick != nullptr ? kick->getThumpPlayer() : nullptr;
}

/** The grain buffer whose source the state names for a hi-hat, snare or cymbal slot. */
GranularBuffer* grainBufferOf (DrumSlot& slot)
{
    if (auto* snare = slot.getContentsAs<SnareSlotContents>())
        return snare->getFirstGrainBuffer();

    if (auto* hat = slot.getContentsAs<HiHatSlotContents>())
        return hat->getGrainBuffer();

    return nullptr;
}

/** The attribute naming a hi-hat's, snare's or cymbal's grain source. */
std::string_view grainNameKey (int type) noexcept
{
    switch (type)
    {
        case DrumType::kHiHat: return "param_thump_name_hihat_";
        case DrumType::kSnare: return "param_thump_name_snare_";
        default: return "param_thump_name_cymbal_";
    }
}

//==============================================================================
class StateWriter
{
public:
    explicit StateWriter (VorlaPulsorAudioProcessor& p)
        : processor (p), model (p.getModel()), engine (p.getEngine()), xml (text)
    {
    }

    std::string run()
    {
        model.slotTable.recomputeFirstNotes();
        buildPendingSlots();
        text.reserve (kTypicalDocumentBytes + embeddedSampleText());

        xml.startElement (kRootName);
        xml.addPlainAttribute ("data_version", "1");

        // The reader takes every parameter as a float, as a host does; the writer writes that
        // float, so that a save right after a restore gives back the bytes restored. Nothing a
        // restore could use is lost.
        for (int i = 0; i < ParamLayout::kNumParameters; ++i)
            xml.addPlainAttribute (Key ("param_", i), Number (ParamLayout::asHostValue (model.params.raw (i))));

        for (int k = 0; k < SlotTable::kNumUserSlots; ++k)
            writeSlotAttributes (k);

        for (int j = 0; j < SlotTable::kNumSlots; ++j)
            xml.addPlainAttribute (Key ("instrument_buffer_to_group_", j), Number (engine.getRenderEntry (j).toGroup2.load()));

        auto& sequencer = model.sequencer;
        xml.addPlainAttribute ("sequencerMode", sequencer.sequencerMode.load() ? "1" : "0");
        xml.addPlainAttribute ("sequencerShuffle", Number ((double) sequencer.sequencerShuffle.load()));
        xml.addPlainAttribute ("sequencerType", Number (sequencer.sequencerType.load()));

        for (int k = 0; k < SlotTable::kNumUserSlots; ++k)
            writeSlotChildren (k);

        writePatterns();
        xml.endElement();
        return std::move (text);
    }

private:
    /** A slot still empty while its type is not: the first prepareToPlay has not built the slots
        yet. They are built now, for the rate the host has given if it has given one. */
    void buildPendingSlots()
    {
        for (int k = 0; k < SlotTable::kNumUserSlots; ++k)
        {
            if (engine.getSlot (k).getType() == DrumType::kEmpty && model.slotTable.type (k) != DrumType::kEmpty)
            {
                processor.adoptHostSampleRate();
                engine.rebuildSlotsIfNeeded();
                return;
            }
        }
    }

    size_t embeddedSampleText()
    {
        size_t total = 0;

        for (int k = 0; k < SlotTable::kNumUserSlots; ++k)
            if (auto* sample = engine.getSlot (k).getContentsAs<SampleSlot>())
                if (auto bytes = sample->getStateBytes())
                    total += Base64Text::encodedLength (bytes->getSize());

        return total;
    }

    /** One value for the whole instance, written when some kick slot plays a user file: a restore
        loads a slot's file only when this names something that still exists. (Were it decided by
        the last kick slot alone, a file in any other kick slot would be lost on reload.) */
    juce::String lastOpenedThumpValue()
    {
        if (processor.lastOpenedThumpFileOrDir.isEmpty())
            return {};

        for (int k = 0; k < SlotTable::kNumUserSlots; ++k)
            if (model.slotTable.type (k) == DrumType::kKick)
                if (auto player = thumpPlayerOf (engine.getSlot (k)); player != nullptr && player->currentThump().getPath().isNotEmpty())
                    return processor.lastOpenedThumpFileOrDir;

        return {};
    }

    void writeSlotAttributes (int k)
    {
        const auto type = model.slotTable.type (k);
        auto& slot = engine.getSlot (k);
        xml.addPlainAttribute (Key ("drum_slot_", k, "_type"), Number (type));

        switch (type)
        {
            case DrumType::kKick:
                if (auto player = thumpPlayerOf (slot))
                {
                    const auto thump = player->currentThump();
                    xml.addAttribute (Key ("param_thump_name_", k), thump.getName());
                    xml.addAttribute (Key ("param_thump_path_", k), thump.getPath());

                    // Written where the first kick slot puts it, with the value the last decides.
                    if (! lastThumpWritten)
                    {
                        xml.addAttribute (kLastThumpKey, lastOpenedThumpValue());
                        lastThumpWritten = true;
                    }
                }
                break;

            case DrumType::kHiHat:
            case DrumType::kSnare:
            case DrumType::kCymbal:
                if (auto* grain = grainBufferOf (slot))
                    xml.addAttribute (Key (grainNameKey (type), k), grain->getCurrentSourceName());
                break;

            case DrumType::kSample:
                if (auto* sample = slot.getContentsAs<SampleSlot>())
                {
                    // What the slot prepared when the sample loaded: nothing is read here.
                    if (auto bytes = sample->getStateBytes(); bytes != nullptr && bytes->getSize() > 0)
                        xml.addBase64Attribute (Key ("param_thump_data_sample_", k), bytes->getData(), bytes->getSize());

                    if (const auto path = sample->getSamplePath(); path.isNotEmpty())
                        xml.addAttribute (Key ("param_thump_path_sample_", k), path);
                }
                break;

            default:
                break;
        }
    }

    void writeSplineElement (std::string_view name, const SplineShape& shape)
    {
        xml.startElement (name);

        for (int j = 0; j < SplineFormat::kArraySize; ++j)
        {
            if (shape[(size_t) j] != 0.0)
            {
                xml.startElement (Key (kSplinePrefix, j));
                xml.addPlainAttribute ("value", Number (shape[(size_t) j]));
                xml.endElement();
            }
        }

        xml.endElement();
    }

    void writeSlotChildren (int k)
    {
        auto& slot = engine.getSlot (k);

        if (model.slotTable.type (k) == DrumType::kSample)
        {
            if (auto* sample = slot.getContentsAs<SampleSlot>())
                writeSplineElement (Key ("sampleSplineEnvelopeElement_", k), sample->getSampleShape());
        }
        else if (model.slotTable.type (k) == DrumType::kMorpha)
        {
            if (auto* morpha = slot.getContentsAs<MorphaSlot>())
            {
                writeSplineElement (Key ("ampSplineEnvelopeElement_", k), morpha->getAmpShape());
                writeSplineElement (Key ("pitchSplineEnvelopeElement_", k), morpha->getPitchShape());
            }
        }
    }

    void writePatterns()
    {
        auto& sequencer = model.sequencer;
        xml.startElement (kSequencerElement);

        for (int k = 0; k < SequencerSettings::kNumSteps; ++k)
        {
            for (auto [set, prefix] : { std::pair { sequencer.trig (k), kTrigPrefix }, std::pair { sequencer.open (k), kOpenPrefix } })
            {
                if (set)
                {
                    xml.startElement (Key (prefix, k));
                    xml.addPlainText (kYes);
                    xml.endElement();
                }
            }
        }

        xml.endElement();
    }

    VorlaPulsorAudioProcessor& processor;
    InstrumentModel& model;
    ThudraSynthesizer& engine;
    std::string text;
    StateXmlWriter xml;
    bool lastThumpWritten = false;
};

//==============================================================================
class StateReader
{
public:
    explicit StateReader (VorlaPulsorAudioProcessor& p) : processor (p), model (p.getModel()), engine (p.getEngine()) {}

    bool run (const char* data, size_t size)
    {
        model.slotTable.recomputeFirstNotes();

        // Nothing changes unless the whole document is there and well-formed.
        StateXmlDocument::Limits limits;
        limits.maxBytes = kMaxStateBytes;

        if (! document.parse (data, size, limits))
            return false;

        indexRoot();

        processor.adoptHostSampleRate();
        readSlotTypes();
        readParameters();

        for (int k = 0; k < SlotTable::kNumUserSlots; ++k)
            readSlotContents (k);

        for (int j = 0; j < SlotTable::kNumSlots; ++j)
            engine.getRenderEntry (j).toGroup2 = intAttribute (Key ("instrument_buffer_to_group_", j), 0);

        readSequencerSettings();
        readPatterns();

        model.slotTable.recomputeFirstNotes();

        // The slots now hold what the state asked for: the first prepareToPlay keeps them.
        engine.clearPendingRebuild();
        engine.setGainsDirty();
        model.aggregator->publish (EventIds::kStateLoaded, 0);
        return true;
    }

private:
    using Element = StateXmlDocument::Element;

    void indexRoot()
    {
        const auto& root = *document.root();
        rootAttributes.reserve ((size_t) root.numAttributes);

        // As XML allows only one, the first of several equal names counts.
        for (int i = 0; i < root.numAttributes; ++i)
        {
            const auto& a = document.attribute (root.firstAttribute + i);
            rootAttributes.emplace (a.name, a.value);
        }

        document.forEachChild (root, [this] (const Element& child) { rootChildren.emplace (child.name, &child); });
    }

    const std::string_view* attribute (std::string_view name) const
    {
        const auto found = rootAttributes.find (name);
        return found != rootAttributes.end() ? &found->second : nullptr;
    }

    juce::String stringAttribute (std::string_view name) const
    {
        const auto* value = attribute (name);
        return value != nullptr ? toJuceString (*value) : juce::String();
    }

    int intAttribute (std::string_view name, int fallback) const
    {
        const auto* value = attribute (name);
        return value != nullptr ? parseInt (*value) : fallback;
    }

    const Element* child (std::string_view name) const
    {
        const auto found = rootChildren.find (name);
        return found != rootChildren.end() ? found->second : nullptr;
    }

    //==============================================================================
    void readSlotTypes()
    {
        for (int k = 0; k < SlotTable::kNumUserSlots; ++k)
        {
            auto type = intAttribute (Key ("drum_slot_", k, "_type"), DrumType::kKick);

            if (! DrumType::isValid (type))
                type = DrumType::kEmpty;

            model.slotTable.setType (k, type);
            auto& slot = engine.getSlot (k);

            // Built now, with the type's defaults, even when the type is unchanged: everything
            // the state does not name starts from the type's defaults.
            if (slot.isReady() && slot.getContents() != nullptr)
                engine.rebuildSlot (k);

            engine.refreshSlot (k);
        }
    }

    void readParameters()
    {
        for (int i = 0; i < ParamLayout::kNumParameters; ++i)
        {
            const auto* text = attribute (Key ("param_", i));

            if (text == nullptr)
            {
                model.params.store (i, 0.0);
                continue;
            }

            // Stored as the float a host would pass; a value that is no finite float leaves
            // the parameter as the slot's type set it.
            if (const auto value = PluginState::parseDouble (*text))
                if (const auto f = asFloat (*value))
                    processor.setParameterValue (i, *f);
        }
    }

    void readSlotContents (int k)
    {
        auto& slot = engine.getSlot (k);

        switch (model.slotTable.type (k))
        {
            case DrumType::kKick:
                if (auto player = thumpPlayerOf (slot))
                    readThump (k, *player);
                break;

            case DrumType::kHiHat:
            case DrumType::kSnare:
            case DrumType::kCymbal:
                // A missing name is empty, which selects the first source there is.
                if (auto* grain = grainBufferOf (slot))
                    grain->selectSourceByName (stringAttribute (Key (grainNameKey (model.slotTable.type (k)), k)));
                break;

            case DrumType::kSample:
                if (auto* sample = slot.getContentsAs<SampleSlot>())
                    readSample (k, *sample);
                break;

            case DrumType::kMorpha:
                if (auto* morpha = slot.getContentsAs<MorphaSlot>())
                {
                    const auto amp = readSpline (child (Key ("ampSplineEnvelopeElement_", k)), morpha->getAmpShape());
                    const auto pitch = readSpline (child (Key ("pitchSplineEnvelopeElement_", k)), morpha->getPitchShape());

                    if (amp || pitch)
                        morpha->shapesChanged();
                }
                break;

            default:
                break;
        }
    }

    void readThump (int k, ThumpPlayer& player)
    {
        const auto name = stringAttribute (Key ("param_thump_name_", k));
        const auto path = fileFromState (stringAttribute (Key ("param_thump_path_", k)));
        const auto last = fileFromState (stringAttribute (kLastThumpKey));
        const auto lastExists = last != juce::File() && last.exists();

        if (lastExists)
            processor.lastOpenedThumpFileOrDir = last.getFullPathName();

        if (name.isNotEmpty())
            player.selectThumpByName (name);
        else if (path != juce::File())
            player.loadThumpFile (path);

        engine.refreshSlot (-1);
        model.aggregator->publish (EventIds::kRefreshDisplay, 1);
        model.aggregator->publish (EventIds::kStateLoaded, 0);

        // A user file wins over a stored name of the same sample.
        if (path != juce::File() && lastExists)
            player.loadThumpFile (path);
    }

    /** The shape first, so that the load shapes the sample before it returns; then the embedded
        bytes, or else the file at the path. Bytes that do not decode (or are longer than any
        slot embeds) load nothing, and then the path is not used either. */
    void readSample (int k, SampleSlot& sample)
    {
        if (const auto* shapeElement = child (Key ("sampleSplineEnvelopeElement_", k)))
        {
            auto shape = sample.getSampleShape();
            readSpline (shapeElement, shape);
            sample.applySampleShape (shape);
        }

        const auto* data = attribute (Key ("param_thump_data_sample_", k));
        const auto path = stringAttribute (Key ("param_thump_path_sample_", k));

        if (data != nullptr && ! data->empty())
        {
            juce::MemoryBlock bytes;

            if (data->size() <= kMaxSampleText && Base64Text::decode (*data, bytes) && bytes.getSize() > 0)
                sample.loadFromState (std::move (bytes), path);
        }
        else if (const auto file = fileFromState (path); file != juce::File())
        {
            // Opened only as a regular file of bounded size (never a device or a pipe).
            sample.load (ThumpData::fromFile (file));
        }
    }

    /** Fills shape from an element of "splineData_" children: entries not named become 0. False,
        leaving the shape as it was, when there is no element. */
    bool readSpline (const Element* element, SplineShape& shape) const
    {
        if (element == nullptr)
            return false;

        shape.fill (0.0);

        document.forEachChild (*element,
                               [&] (const Element& entry)
                               {
                                   const auto j = PluginState::trailingIndex (entry.name);

                                   if (j < 0 || j >= SplineFormat::kArraySize)
                                       return;

                                   const auto* value = document.findAttribute (entry, "value");
                                   shape[(size_t) j] = value != nullptr ? PluginState::parseDouble (*value).value_or (0.0) : 0.0;
                               });

        return true;
    }

    void readSequencerSettings()
    {
        auto& sequencer = model.sequencer;
        const auto* mode = attribute ("sequencerMode");
        sequencer.sequencerMode = mode != nullptr && parseBool (*mode);

        const auto* shuffle = attribute ("sequencerShuffle");
        const auto shuffleValue = shuffle != nullptr ? PluginState::parseDouble (*shuffle) : std::nullopt;
        sequencer.sequencerShuffle = shuffleValue.has_value() ? asFloat (*shuffleValue).value_or (0.0f) : 0.0f;

        sequencer.sequencerType = intAttribute ("sequencerType", 0);
    }

    void readPatterns()
    {
        auto& sequencer = model.sequencer;

        if (const auto* element = child (kSequencerElement))
        {
            sequencer.clearPatterns();

            document.forEachChild (*element,
                                   [&] (const Element& entry)
                                   {
                                       const auto k = PluginState::trailingIndex (entry.name);

                                       if (! SequencerSettings::isValidStepIndex (k))
                                           return;

                                       if (entry.name.find ("trig") != std::string_view::npos)
                                           sequencer.setTrig (k, true);
                                       else if (entry.name.find ("open") != std::string_view::npos)
                                           sequencer.setOpen (k, true);
                                   });
        }
        else if (attribute (Key (kTrigPrefix, 1)) != nullptr)
        {
            // The earlier form kept the patterns as root attributes.
            for (int k = 0; k < SequencerSettings::kNumSteps; ++k)
            {
                if (const auto* trig = attribute (Key (kTrigPrefix, k)))
                {
                    const auto* open = attribute (Key (kOpenPrefix, k));
                    sequencer.setTrig (k, parseBool (*trig));
                    sequencer.setOpen (k, open != nullptr && parseBool (*open));
                }
            }
        }
    }

    VorlaPulsorAudioProcessor& processor;
    InstrumentModel& model;
    ThudraSynthesizer& engine;
    StateXmlDocument document;
    std::unordered_map<std::string_view, std::string_view> rootAttributes;
    std::unordered_map<std::string_view, const Element*> rootChildren;
};
} // namespace

namespace PluginState
{
std::optional<double> parseDouble (std::string_view text)
{
    text = trimBlanks (text);
    double value = 0.0;
    const auto result = std::from_chars (text.data(), text.data() + text.size(), value);

    if (result.ec != std::errc() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

std::optional<double> parseDouble (const juce::String& text)
{
    return parseDouble (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

int trailingIndex (std::string_view name)
{
    const auto underscore = name.rfind ('_');

    if (underscore == std::string_view::npos)
        return -1;

    const auto digits = name.substr (underscore + 1);

    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of ("0123456789") != std::string_view::npos)
        return -1;

    int value = 0;
    std::from_chars (digits.data(), digits.data() + digits.size(), value);
    return value;
}

void write (VorlaPulsorAudioProcessor& processor, juce::MemoryBlock& destination)
{
    const auto text = StateWriter (processor).run();
    destination.replaceAll (text.data(), text.size());
}

bool read (VorlaPulsorAudioProcessor& processor, const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;

    return StateReader (processor).run (static_cast<const char*> (data), (size_t) sizeInBytes);
}
} // namespace PluginState
