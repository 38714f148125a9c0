// Writes the C++ source of the factory kits and drum presets: each recipe applied to a fresh
// instrument, and the state document (for a drum preset, the slot's document) it then writes.
//
// Usage: pulsor_kit_generator <FactoryKitData.cpp>
//        pulsor_kit_generator --dump <directory>   (each kit and preset as a file, for inspection)

#include "../generator/EmbeddedSource.h"
#include "KitRecipe.h"

#include "plugin/PluginState.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/hihat/HiHatSlot.h"
#include "voices/kick/KickSlot.h"
#include "voices/morpha/MorphaSlot.h"
#include "voices/sample/SampleSlot.h"
#include "voices/snare/SnareSlot.h"
#include "voices/thump/ThumpData.h"
#include "voices/thump/ThumpPlayer.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
// Each fresh processor is prepared at this rate and block size before any slot is rebuilt; the
// timeout caps how long a sample slot may take to finish loading.
constexpr double kRate = 44100.0;
constexpr int kBlockSize = 512;
constexpr int kSampleLoadTimeoutMs = 10000;

// Builds a spline from recipe points. Every record is first typed kNone so unused records read as
// absent. At most kNumRecords points are copied, and extra points are dropped. The first point is
// always typed kStart; later ones are kCubic when curved, otherwise kLinear. For example, three
// points with only the second curved give Start, Cubic, Linear, then None for the rest.
SplineShape shapeOf (const std::vector<KitRecipe::ShapePoint>& points)
{
    using namespace SplineFormat;
    SplineShape shape {};

    for (int r = 0; r < kNumRecords; ++r)
        shape[(size_t) index (r, kType)] = encodeInt (PointType::kNone);

    for (size_t r = 0; r < points.size() && r < (size_t) kNumRecords; ++r)
    {
        const auto& point = points[r];
        // Returns a reference into the shape for record r, so each assignment below writes in
        // place.
        const auto at = [&] (Field field) -> double& { return shape[(size_t) index ((int) r, field)]; };
        at (kPresent) = 1.0;
        at (kX) = point.x;
        at (kY) = point.y;
        at (kCp1X) = point.cp1x;
        at (kCp1Y) = point.cp1y;
        at (kCp2X) = point.cp2x;
        at (kCp2Y) = point.cp2y;
        at (kType) = encodeInt (r == 0 ? PointType::kStart : (point.curved ? PointType::kCubic : PointType::kLinear));
    }

    return shape;
}

/** A Morpha drum's shapes; false for a shape the voices would not take. */
bool applyShapes (DrumSlot& slot, const KitRecipe::SlotRecipe& recipe)
{
    // With no shapes in the recipe there is nothing to check, so any slot type passes.
    if (recipe.ampShape.empty() && recipe.pitchShape.empty())
        return true;

    // Shapes only fit Morpha contents, so a recipe with shapes on any other type fails here.
    auto* morpha = slot.getContentsAs<MorphaSlot>();

    if (morpha == nullptr)
        return false;

    // An empty point list keeps the slot's current shape, so a recipe may set just one of the two.
    // Both are validated before either is set, so a rejected pair leaves the slot unchanged.
    const auto amp = recipe.ampShape.empty() ? morpha->getAmpShape() : shapeOf (recipe.ampShape);
    const auto pitch = recipe.pitchShape.empty() ? morpha->getPitchShape() : shapeOf (recipe.pitchShape);

    if (! SplineFormat::isValid (amp) || ! SplineFormat::isValid (pitch))
        return false;

    morpha->setAmpShape (amp);
    morpha->setPitchShape (pitch);
    morpha->shapesChanged();
    return true;
}

/** The slots' own parts: transient, grain source, sample, shapes. False when one cannot be set. */
bool applySlotPart (ThudraSynthesizer& engine, int k, const KitRecipe::SlotRecipe& recipe)
{
    auto& slot = engine.getSlot (k);

    // After the shapes, at most one part is applied: thump, then grain, then sample. The first
    // non-empty one returns, so a recipe naming both a thump and a sample only selects the thump.
    if (! applyShapes (slot, recipe))
        return false;

    if (recipe.thump.isNotEmpty())
    {
        auto* kick = slot.getContentsAs<KickSlotContents>();
        return kick != nullptr && kick->getThumpPlayer()->selectThumpByName (recipe.thump);
    }

    if (recipe.grain.isNotEmpty())
    {
        GranularBuffer* grain = nullptr;

        // A snare uses its first grain buffer and a hi-hat its only one. Any other type leaves
        // null, and the call fails.
        if (auto* snare = slot.getContentsAs<SnareSlotContents>())
            grain = snare->getFirstGrainBuffer();
        else if (auto* hat = slot.getContentsAs<HiHatSlotContents>())
            grain = hat->getGrainBuffer();

        return grain != nullptr && grain->selectSourceByName (recipe.grain);
    }

    if (recipe.sample.isNotEmpty())
    {
        auto* sampleSlot = slot.getContentsAs<SampleSlot>();
        // The load must succeed and the slot must go idle within the timeout. A timeout counts as
        // failure, so no state is written before the sample is in.
        return sampleSlot != nullptr && sampleSlot->load (ThumpData::fromResource (recipe.sample)) && sampleSlot->waitUntilIdle (kSampleLoadTimeoutMs);
    }

    return true;
}

bool makeKit (const KitRecipe& recipe, juce::MemoryBlock& document)
{
    // A new processor per kit keeps settings from one kit out of the next.
    VorlaPulsorAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (kRate, kBlockSize);
    processor.prepareToPlay (kRate, kBlockSize);

    auto& model = processor.getModel();
    auto& engine = processor.getEngine();

    // Recipe slots beyond kNumUserSlots are ignored, and slots the recipe does not cover keep
    // their defaults.
    for (int k = 0; k < (int) recipe.slots.size() && k < kNumUserSlots; ++k)
    {
        const auto& slot = recipe.slots[(size_t) k];
        // The type is set and the slot rebuilt first, so the parameters and the parts below reach
        // the new contents.
        model.slotTable.setType (k, slot.type);
        engine.rebuildSlot (k);

        // Parameter offsets are relative to slot k and mapped to a global index. Volume and pan
        // are set after them and so win over the same offsets in params.
        for (auto [offset, value] : slot.params)
            processor.setParameterValue (ParamLayout::index (k, offset), value);

        processor.setParameterValue (ParamLayout::index (k, ParamLayout::kSlotVolume), slot.volume);
        processor.setParameterValue (ParamLayout::index (k, ParamLayout::kSlotPan), slot.pan);
        engine.getRenderEntry (k).toGroup2 = slot.group;

        if (! applySlotPart (engine, k, slot))
        {
            // Slots are reported 1-based.
            std::cerr << "kit \"" << recipe.name << "\": slot " << k + 1 << " cannot take its transient, grain or sample\n";
            return false;
        }
    }

    // Global parameters use absolute indices, not slot offsets.
    for (auto [index, value] : recipe.globals)
        processor.setParameterValue (index, value);

    for (const auto& pattern : recipe.patterns)
    {
        for (auto [slot, row] : pattern.rows)
        {
            // A row is read character by character until the pattern length or its terminating
            // zero, so a short row leaves later steps as they were. '.' clears the trig, 'o' sets
            // trig and open, and any other character sets the trig with open cleared. For example,
            // "x.o" gives: step 0 trig, step 1 off, step 2 trig and open.
            for (int step = 0; step < SequencerSettings::kStepsPerPattern && row[step] != 0; ++step)
            {
                const auto k = SequencerSettings::stepIndex (pattern.index, step, slot);
                model.sequencer.setTrig (k, row[step] != '.');
                model.sequencer.setOpen (k, row[step] == 'o');
            }
        }
    }

    model.sequencer.sequencerShuffle = recipe.shuffle;
    // Run once all slot types are final.
    model.slotTable.recomputeFirstNotes();
    processor.setKitName (recipe.name);
    // Serialises the whole processor state, kit name included, into the document.
    PluginState::write (processor, document);
    return true;
}

bool makeDrumPreset (const DrumPresetRecipe& recipe, juce::MemoryBlock& document)
{
    VorlaPulsorAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (kRate, kBlockSize);
    processor.prepareToPlay (kRate, kBlockSize);

    // A preset uses slot 0 only. It has no group, globals or patterns, and its document is that
    // slot's sound rather than the whole state.
    constexpr int k = 0;
    const auto& slot = recipe.slot;
    processor.getModel().slotTable.setType (k, slot.type);
    processor.getEngine().rebuildSlot (k);

    for (auto [offset, value] : slot.params)
        processor.setParameterValue (ParamLayout::index (k, offset), value);

    processor.setParameterValue (ParamLayout::index (k, ParamLayout::kSlotVolume), slot.volume);
    processor.setParameterValue (ParamLayout::index (k, ParamLayout::kSlotPan), slot.pan);

    if (! applySlotPart (processor.getEngine(), k, slot))
    {
        std::cerr << "drum preset \"" << recipe.name << "\" cannot take its transient, grain, sample or shapes\n";
        return false;
    }

    document = processor.getSlotSound (k);
    return true;
}

std::vector<unsigned char> bytesOf (const juce::MemoryBlock& block)
{
    // Copies the block's bytes into a vector for the word-array writer.
    const auto* data = static_cast<const unsigned char*> (block.getData());
    return { data, data + block.getSize() };
}

std::string makeSource (const std::vector<KitRecipe>& recipes, const std::vector<juce::MemoryBlock>& documents,
                        const std::vector<DrumPresetRecipe>& presets, const std::vector<juce::MemoryBlock>& presetDocuments)
{
    // The arrays go in an anonymous namespace, followed by tables of name, array pointer and byte
    // size. Array i and table entry i come from loops in the same order, so they match.
    std::string out = EmbeddedSource::header();
    out += "#include \"FactoryKitData.h\"\n\n#include <cstdint>\n\nnamespace\n{\n";

    for (size_t i = 0; i < documents.size(); ++i)
        out += EmbeddedSource::wordArray ("kitWords" + std::to_string (i), bytesOf (documents[i]));

    for (size_t i = 0; i < presetDocuments.size(); ++i)
        out += EmbeddedSource::wordArray ("drumWords" + std::to_string (i), bytesOf (presetDocuments[i]));

    out += "} // namespace\n\nnamespace FactoryKitData\n{\nconst int numKits = " + std::to_string (documents.size()) + ";\n\nconst Kit kits[] = {\n";

    for (size_t i = 0; i < documents.size(); ++i)
        out += "    { \"" + recipes[i].name.toStdString() + "\", reinterpret_cast<const char*> (kitWords" + std::to_string (i) + "), "
               + std::to_string (documents[i].getSize()) + " },\n";

    out += "};\n\nconst int numDrumPresets = " + std::to_string (presetDocuments.size()) + ";\n\nconst DrumPreset drumPresets[] = {\n";

    for (size_t i = 0; i < presetDocuments.size(); ++i)
        out += "    { \"" + presets[i].name.toStdString() + "\", " + std::to_string (presets[i].slot.type) + ", reinterpret_cast<const char*> (drumWords"
               + std::to_string (i) + "), " + std::to_string (presetDocuments[i].getSize()) + " },\n";

    out += "};\n} // namespace FactoryKitData\n";
    return out;
}
} // namespace

int main (int argc, char** argv)
{
    // --dump is only recognised with exactly three arguments. With two, the argument is the output
    // source path.
    const auto dump = argc == 3 && juce::String (argv[1]) == "--dump";

    if (argc != 2 && ! dump)
    {
        std::cerr << "usage: pulsor_kit_generator <FactoryKitData.cpp> | --dump <directory>\n";
        return 2;
    }

    // Kept for the whole of main, so every processor below is built while JUCE is initialised.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto recipes = factoryKitRecipes();
    std::vector<juce::MemoryBlock> documents (recipes.size());

    // The first kit that fails ends the run with 1 before anything is written.
    for (size_t i = 0; i < recipes.size(); ++i)
        if (! makeKit (recipes[i], documents[i]))
            return 1;

    const auto presets = factoryDrumPresetRecipes();
    std::vector<juce::MemoryBlock> presetDocuments (presets.size());

    for (size_t i = 0; i < presets.size(); ++i)
        if (! makeDrumPreset (presets[i], presetDocuments[i]))
            return 1;

    if (dump)
    {
        // The folder is relative to the working directory. Kits go directly in it, and presets go
        // in a subfolder named after their drum type.
        const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        folder.createDirectory();

        for (size_t i = 0; i < recipes.size(); ++i)
            if (! folder.getChildFile (recipes[i].name + ".pulsorkit").replaceWithData (documents[i].getData(), documents[i].getSize()))
                return 1;

        for (size_t i = 0; i < presets.size(); ++i)
        {
            const auto file = folder.getChildFile (DrumType::name (presets[i].slot.type)).getChildFile (presets[i].name + ".pulsordrum");

            if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (presetDocuments[i].getData(), presetDocuments[i].getSize()))
                return 1;
        }

        return 0;
    }

    // Exit codes: 2 for bad usage, 1 for any failure, 0 for success.
    return EmbeddedSource::writeFile (argv[1], makeSource (recipes, documents, presets, presetDocuments)) ? 0 : 1;
}
