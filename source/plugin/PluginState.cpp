#include "PluginState.h"

#include "StateXml.h"
#include "VorlaPulsorAudioProcessor.h"
#include "voices/sample/SampleLoader.h"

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
constexpr std::string_view kDrumRootName = "PulsorDrum";
constexpr std::string_view kNoteMapKey = "note_map";
constexpr std::string_view kSequencerElement = "sequencerDataElement";
constexpr std::string_view kTrigPrefix = "sequencerData_trig_";
constexpr std::string_view kOpenPrefix = "sequencerData_open_";
constexpr std::string_view kSplinePrefix = "splineData_";
constexpr std::string_view kYes = "y";
constexpr std::string_view kSoundNamePrefix = "drum_sound_name_";
constexpr std::string_view kExtraChancePrefix = "sequencerExtraChance_";
constexpr std::string_view kSkipChancePrefix = "sequencerSkipChance_";

/** What the document holds besides embedded samples. */
constexpr size_t kTypicalDocumentBytes = 160 * 1024;

/** The longest embedded sample a sample slot prepares, as Base64. */
constexpr size_t kMaxSampleText = Base64Text::encodedLength ((size_t) SampleLoader::kMaxEmbeddedBytes);

/** Far more than the parameters, names, paths, shapes and patterns of any state take. */
constexpr size_t kMaxTextBesidesSamples = 8 * 1024 * 1024;

/** A state larger than ten embedded samples and the rest is refused unread. */
constexpr size_t kMaxStateBytes = kNumUserSlots * kMaxSampleText + kMaxTextBesidesSamples;

/** The same for one slot's sound: one embedded sample and the rest. */
constexpr size_t kMaxSlotBytes = kMaxSampleText + kMaxTextBesidesSamples;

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

/** The contents of user slot k when they hold the type the slot table names: the part of the
    state the document names for the slot is theirs. */
SlotContents* partOf (ThudraSynthesizer& engine, const InstrumentModel& model, int k)
{
    auto* contents = engine.getSlot (k).getContents();
    return contents != nullptr && contents->getType() == model.slotTable.type (k) ? contents : nullptr;
}

//==============================================================================
class StateWriter : private SlotStateWriter
{
public:
    explicit StateWriter (VorlaPulsorAudioProcessor& p)
        : processor (p), model (p.getModel()), engine (p.getEngine()), xml (text)
    {
    }

    /** One slot's sound alone, written as the whole state writes slot 0: its type, its block of
        parameters, its part. */
    std::string runSlot (int k)
    {
        buildPendingSlots();
        slot = k;
        keySlot = 0;

        if (auto* part = parts[(size_t) k] = partOf (engine, model, k))
            partsOfType[(size_t) part->getType()].push_back (part);

        xml.startElement (kDrumRootName);
        xml.addPlainAttribute ("data_version", "1");

        for (int p = 0; p < ParamLayout::kParamsPerBlock; ++p)
            xml.addPlainAttribute (Key ("param_", p), Number (ParamLayout::asHostValue (model.params.raw (ParamLayout::index (k, p)))));

        xml.addPlainAttribute (Key ("drum_slot_", keySlot, "_type"), Number (model.slotTable.type (k)));

        if (auto* part = parts[(size_t) k])
            part->saveState (*this);

        for (auto& [name, shape] : shapes)
            writeSplineElement (name, shape);

        xml.endElement();
        return std::move (text);
    }

    std::string run()
    {
        model.slotTable.recomputeFirstNotes();
        buildPendingSlots();
        collectParts();
        text.reserve (kTypicalDocumentBytes);

        xml.startElement (kRootName);
        xml.addPlainAttribute ("data_version", "1");

        // The reader takes every parameter as a float, as a host does; the writer writes that
        // float, so that a save right after a restore gives back the bytes restored. Nothing a
        // restore could use is lost.
        for (int i = 0; i < ParamLayout::kNumParameters; ++i)
            xml.addPlainAttribute (Key ("param_", i), Number (ParamLayout::asHostValue (model.params.raw (i))));

        for (slot = keySlot = 0; slot < kNumUserSlots; keySlot = ++slot)
        {
            xml.addPlainAttribute (Key ("drum_slot_", slot, "_type"), Number (model.slotTable.type (slot)));

            if (auto* part = parts[(size_t) slot])
                part->saveState (*this);

            if (const auto name = processor.getSlotSoundName (slot); name.isNotEmpty())
                xml.addAttribute (Key (kSoundNamePrefix, slot), name);
        }

        for (int j = 0; j < kNumEngineSlots; ++j)
            xml.addPlainAttribute (Key ("instrument_buffer_to_group_", j), Number (engine.getRenderEntry (j).toGroup2.load()));

        auto& sequencer = model.sequencer;
        xml.addPlainAttribute ("sequencerMode", sequencer.sequencerMode.load() ? "1" : "0");
        xml.addPlainAttribute ("sequencerShuffle", Number ((double) sequencer.sequencerShuffle.load()));
        xml.addPlainAttribute ("sequencerType", Number (sequencer.sequencerType.load()));

        // The sequencer's chances come back with the project; only those set are written, so
        // that an instance without any saves what it always saved.
        for (int j = 0; j < kNumEngineSlots; ++j)
        {
            if (const auto extra = sequencer.extraChance[(size_t) j].load(); extra != 0.0f)
                xml.addPlainAttribute (Key (kExtraChancePrefix, j), Number ((double) extra));

            if (const auto skip = sequencer.skipChance[(size_t) j].load(); skip != 0.0f)
                xml.addPlainAttribute (Key (kSkipChancePrefix, j), Number ((double) skip));
        }

        // Only a map other than the classic one is written: older readers ignore it, and a
        // classic instance saves what it always saved.
        if (const auto map = model.noteMap.load(); map != NoteMap::Kind::classic)
            xml.addPlainAttribute (kNoteMapKey, NoteMap::keyOf (map));

        if (processor.getKitName().isNotEmpty())
            xml.addAttribute ("kit_name", processor.getKitName());

        // The slots' shapes follow the root's attributes, in the order the slots gave them.
        for (auto& [name, shape] : shapes)
            writeSplineElement (name, shape);

        writePatterns();
        xml.endElement();
        return std::move (text);
    }

private:
    /** A slot still empty while its type is not: the first prepareToPlay has not built the slots
        yet. They are built now, for the rate the host has given if it has given one. */
    void buildPendingSlots()
    {
        for (int k = 0; k < kNumUserSlots; ++k)
        {
            if (engine.getSlot (k).getType() == DrumType::kEmpty && model.slotTable.type (k) != DrumType::kEmpty)
            {
                processor.adoptHostSampleRate();
                engine.rebuildSlotsIfNeeded();
                return;
            }
        }
    }

    void collectParts()
    {
        for (int k = 0; k < kNumUserSlots; ++k)
            if (auto* part = parts[(size_t) k] = partOf (engine, model, k))
                partsOfType[(size_t) part->getType()].push_back (part);
    }

    //==============================================================================
    void addText (std::string_view prefix, const juce::String& value) override
    {
        xml.addAttribute (Key (prefix, keySlot), value);
    }

    void addBytes (std::string_view prefix, const void* data, size_t size) override
    {
        xml.addBase64Attribute (Key (prefix, keySlot), data, size);
    }

    void addInstanceText (std::string_view name, const juce::String& value) override
    {
        xml.addAttribute (name, value);
    }

    void addShape (std::string_view prefix, const SplineShape& shape) override
    {
        shapes.emplace_back (std::string (Key (prefix, keySlot)), shape);
    }

    const std::vector<const SlotContents*>& slotsOfThisType() const override
    {
        return partsOfType[(size_t) parts[(size_t) slot]->getType()];
    }

    //==============================================================================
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

    std::array<SlotContents*, kNumUserSlots> parts {};
    std::array<std::vector<const SlotContents*>, DrumType::kNumTypes> partsOfType;
    std::vector<std::pair<std::string, SplineShape>> shapes;
    int slot = 0;    // whose part is being written
    int keySlot = 0; // the number its keys carry
};

//==============================================================================
class StateReader : private SlotStateReader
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

        for (slot = keySlot = 0; slot < kNumUserSlots; keySlot = ++slot)
        {
            if (auto* part = partOf (engine, model, slot))
                part->loadState (*this);

            processor.setSlotSoundName (slot, stringAttribute (Key (kSoundNamePrefix, slot)));
        }

        for (int j = 0; j < kNumEngineSlots; ++j)
            engine.getRenderEntry (j).toGroup2 = intAttribute (Key ("instrument_buffer_to_group_", j), 0);

        readSequencerSettings();
        readNoteMap();
        readPatterns();
        processor.setKitName (stringAttribute ("kit_name"));

        model.slotTable.recomputeFirstNotes();

        // The slots now hold what the state asked for: the first prepareToPlay keeps them.
        engine.clearPendingRebuild();
        engine.setGainsDirty();
        model.aggregator->publish (EventIds::kStateLoaded, 0);
        return true;
    }

    /** Gives slot k the sound of a document runSlot wrote. The slot is faded out and held
        while it changes (ThudraSynthesizer::holdSlot); the type changes as the mixer's chooser
        changes it, so that every listener rebuilds what shows the slot. */
    bool runSlot (int k, const char* data, size_t size)
    {
        StateXmlDocument::Limits limits;
        limits.maxBytes = kMaxSlotBytes;

        if (! document.parse (data, size, limits) || document.root()->name != kDrumRootName)
            return false;

        indexRoot();
        const auto type = intAttribute (Key ("drum_slot_", 0, "_type"), -1);

        if (! DrumType::isValid (type))
            return false;

        wholeInstance = false;
        slot = k;
        keySlot = 0;

        processor.adoptHostSampleRate();
        engine.rebuildSlotsIfNeeded();
        engine.holdSlot (k);

        const auto builds = engine.getSlot (k).getBuildCount();
        model.slotTable.setType (k, type);
        model.aggregator->publish (EventIds::kSlotTypesChanged, k);

        // Built afresh with the type's defaults even when the type stays (as the whole state
        // does); built here should the announcement not have been delivered.
        if (engine.getSlot (k).getBuildCount() == builds)
            engine.rebuildSlot (k);

        for (int p = 0; p < ParamLayout::kParamsPerBlock; ++p)
            readParameter (ParamLayout::index (k, p), Key ("param_", p));

        if (auto* part = partOf (engine, model, k))
            part->loadState (*this);

        model.slotTable.recomputeFirstNotes();
        engine.recomputeNoteToSlot();
        engine.setGainsDirty();
        engine.getSlot (k).parametersReloaded();
        engine.resumeSlot (k);
        model.aggregator->publish (EventIds::kRefreshDisplay, 1);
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

    const std::string_view* rootAttribute (std::string_view name) const
    {
        const auto found = rootAttributes.find (name);
        return found != rootAttributes.end() ? &found->second : nullptr;
    }

    juce::String stringAttribute (std::string_view name) const
    {
        const auto* value = rootAttribute (name);
        return value != nullptr ? toJuceString (*value) : juce::String();
    }

    std::optional<double> doubleAttribute (std::string_view name) const
    {
        const auto* value = rootAttribute (name);
        return value != nullptr ? PluginState::parseDouble (*value) : std::nullopt;
    }

    int intAttribute (std::string_view name, int fallback) const
    {
        const auto* value = rootAttribute (name);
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
        for (int k = 0; k < kNumUserSlots; ++k)
        {
            auto type = intAttribute (Key ("drum_slot_", k, "_type"), DrumType::kKick);

            if (! DrumType::isValid (type))
                type = DrumType::kEmpty;

            model.slotTable.setType (k, type);
            auto& drumSlot = engine.getSlot (k);

            // Built now, with the type's defaults, even when the type is unchanged: everything
            // the state does not name starts from the type's defaults.
            if (drumSlot.isReady() && drumSlot.getContents() != nullptr)
                engine.rebuildSlot (k);

            engine.refreshSlot (k);
        }
    }

    void readParameters()
    {
        for (int i = 0; i < ParamLayout::kNumParameters; ++i)
            readParameter (i, Key ("param_", i));
    }

    void readParameter (int i, std::string_view key)
    {
        const auto* text = rootAttribute (key);

        if (text == nullptr)
        {
            model.params.store (i, 0.0);
            return;
        }

        // Stored as the float a host would pass; a value that is no finite float leaves the
        // parameter as the slot's type set it.
        if (const auto value = PluginState::parseDouble (*text))
            if (const auto f = asFloat (*value))
                processor.setParameterValue (i, *f);
    }

    //==============================================================================
    const std::string_view* attribute (std::string_view prefix) const override
    {
        return rootAttribute (Key (prefix, keySlot));
    }

    juce::String text (std::string_view prefix) const override
    {
        return stringAttribute (Key (prefix, keySlot));
    }

    juce::String instanceText (std::string_view name) const override
    {
        return stringAttribute (name);
    }

    bool bytes (std::string_view prefix, size_t maxBytes, juce::MemoryBlock& destination) const override
    {
        // Compared in groups of four characters (three bytes), so that no limit overflows.
        const auto* value = rootAttribute (Key (prefix, keySlot));
        const auto maxGroups = maxBytes / 3 + (maxBytes % 3 != 0 ? 1 : 0);
        return value != nullptr && value->size() / 4 <= maxGroups && Base64Text::decode (*value, destination);
    }

    bool readShape (std::string_view prefix, SplineShape& shape) const override
    {
        return readSpline (child (Key (prefix, keySlot)), shape);
    }

    void refreshInstance() override
    {
        // One slot's sound concerns that slot alone: the instance is not announced as restored.
        if (! wholeInstance)
        {
            engine.refreshSlot (slot);
            return;
        }

        engine.refreshSlot (-1);
        model.aggregator->publish (EventIds::kRefreshDisplay, 1);
        model.aggregator->publish (EventIds::kStateLoaded, 0);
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
        const auto* mode = rootAttribute ("sequencerMode");
        sequencer.sequencerMode = mode != nullptr && parseBool (*mode);

        sequencer.sequencerShuffle = asFloat (doubleAttribute ("sequencerShuffle").value_or (0.0)).value_or (0.0f);

        sequencer.sequencerType = intAttribute ("sequencerType", 0);

        // A chance is 0 to 1; one missing, as in every earlier state, or unreadable is 0.
        auto chance = [this] (std::string_view prefix, int j)
        {
            return (float) juce::jlimit (0.0, 1.0, doubleAttribute (Key (prefix, j)).value_or (0.0));
        };

        for (int j = 0; j < kNumEngineSlots; ++j)
        {
            sequencer.extraChance[(size_t) j] = chance (kExtraChancePrefix, j);
            sequencer.skipChance[(size_t) j] = chance (kSkipChancePrefix, j);
        }
    }

    void readNoteMap()
    {
        const auto* map = rootAttribute (kNoteMapKey);
        const auto gm = map != nullptr && *map == NoteMap::keyOf (NoteMap::Kind::generalMidi);
        model.noteMap = gm ? NoteMap::Kind::generalMidi : NoteMap::Kind::classic;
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
        else if (rootAttribute (Key (kTrigPrefix, 1)) != nullptr)
        {
            // The earlier form kept the patterns as root attributes.
            for (int k = 0; k < SequencerSettings::kNumSteps; ++k)
            {
                if (const auto* trig = rootAttribute (Key (kTrigPrefix, k)))
                {
                    const auto* open = rootAttribute (Key (kOpenPrefix, k));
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
    int slot = 0;    // whose part is being read
    int keySlot = 0; // the number its keys carry
    bool wholeInstance = true;
};
} // namespace

namespace PluginState
{
size_t maxDocumentBytes() noexcept
{
    return kMaxStateBytes;
}

size_t maxSlotDocumentBytes() noexcept
{
    return kMaxSlotBytes;
}

void writeSlot (VorlaPulsorAudioProcessor& processor, int slot, juce::MemoryBlock& destination)
{
    if (! juce::isPositiveAndBelow (slot, kNumUserSlots))
        return;

    const auto text = StateWriter (processor).runSlot (slot);
    destination.replaceAll (text.data(), text.size());
}

bool readSlot (VorlaPulsorAudioProcessor& processor, int slot, const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes == 0 || ! juce::isPositiveAndBelow (slot, kNumUserSlots))
        return false;

    return StateReader (processor).runSlot (slot, static_cast<const char*> (data), sizeInBytes);
}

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
