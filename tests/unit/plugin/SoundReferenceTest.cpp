// The sound of the instrument against stored reference renders: the demo groove, the dense
// pattern, every drum type alone and a kit with both sends, drive and tubes, each a few seconds
// long through the processor as a host drives it. A change to the render path may change the
// sound only within what nobody hears: every stored bus within 1e-5 of the reference, sample
// by sample, and the main pair's third-octave spectrum within 0.1 dB.
//
// A change that alters the sound on purpose writes new references in the same commit:
//
//     PULSOR_UPDATE_SOUND_REFERENCES=1 ctest --test-dir build -R SoundReference
//
// With PULSOR_EXACT_RENDERS=DIR every render is also compared bit for bit with DIR/<case>.f32
// (written when missing): a refactor that claims to leave the sound alone shows it there.

#include "AudioMeasures.h"
#include "Scenarios.h"
#include "dsp/DistortionUnit.h"
#include "mixer/MixerParameters.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/sample/SampleSlot.h"
#include "voices/tom/TomParameters.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

namespace
{
constexpr double kRate = Scenarios::kSampleRate;
constexpr int kBlock = Scenarios::kBlockSize;

// References hold samples as multiples of 2^-20, so a stored sample lies within half of that of
// the render it came from: the bound is checked with that half taken off.
constexpr int kQuantisationBits = 20;
constexpr double kStep = 1.0 / (1 << kQuantisationBits);
constexpr double kMaxDifference = 1.0e-5;
constexpr double kMaxStoredDifference = kMaxDifference - kStep / 2.0;

// Third-octave bands 20 Hz to 20 kHz, from averaged spectra of frames this long; bands whose
// level is below the floor in both renders hold nothing to compare.
constexpr int kSpectrumFrame = 32768;
constexpr double kMaxBandDifferenceDb = 0.1;
constexpr double kBandFloorDb = -90.0;

// Every instance plays exactly this much silence before its render, whenever its background
// work settles within it: the reverb's gate and the limiters move on during silence, so the
// same input then always meets the same state.
constexpr int kSettleBlocks = (int) (7.0 * kRate / kBlock);
constexpr double kLateSettleSeconds = 30.0;

// A sample slot plays this compiled-in sample: stereo, with a noisy attack.
constexpr const char* kSampleResource = "kick_11_wav";

constexpr int kMainBus = 0;
constexpr int kGroup1Bus = 1;
constexpr int kGroup2Bus = 2;
constexpr int kFirstSlotBus = ThudraSynthesizer::kFirstSlotBus;

constexpr juce::uint32 kMagic = 0x46525350; // "PSRF"
constexpr int kFormatVersion = 1;

using Scenarios::Kit;
using Scenarios::defaultKit;
using Scenarios::kitOfOne;

enum class Play
{
    demo,
    dense,
    singleNotes
};

struct ReferenceCase
{
    std::string name;
    Kit kit;
    Play play;
    double seconds;
    std::vector<int> buses;
    std::vector<std::pair<int, double>> parameters;
};

std::vector<ReferenceCase> referenceCases()
{
    using namespace ParamLayout;
    using namespace StripParameters;

    constexpr double kEchoSend = 0.25;

    std::vector<ReferenceCase> cases {
        { "demo", defaultKit(), Play::demo, 4.0, { kMainBus }, {} },
        { "dense", defaultKit(), Play::dense, 2.0, { kMainBus }, { { kGroup1Echo, kEchoSend }, { kGroup2Echo, kEchoSend } } },
        { "sends_drive_tubes",
          defaultKit(),
          Play::demo,
          3.0,
          { kMainBus, kGroup1Bus, kGroup2Bus },
          {
              { kGroup1Reverb, 0.4 },
              { kGroup2Reverb, 0.3 },
              { kGroup1Echo, 0.3 },
              { kGroup2Echo, 0.2 },
              { index (kGroup1Block, kDrive), 0.8 },
              { index (kGroup2Block, kDrive), 0.7 },
              { index (kGroup1Block, kDistortion), 0.7 },
              { index (kGroup2Block, kDistortion), 0.5 },
              { index (kGroup2Block, kDistortionType), encodeChoice (DistortionType::kQuadTube) },
              { index (kMasterBlock, kEqLow), 0.7 },
              { index (kMasterBlock, kEqHigh), 0.3 },
              { index (kReverbBlock, ReverbParameters::kGate), 0.3 },
              { index (kReverbBlock, ReverbParameters::kDucking), 0.4 },
              { index (5, TomParameters::kDist), 0.5 },
              { index (6, TomParameters::kDistType), encodeChoice (DistortionType::kDist2) },
              { index (6, TomParameters::kDist), 0.4 },
          } },
    };

    for (auto type : { DrumType::kKick, DrumType::kHiHat, DrumType::kTom, DrumType::kSnare, DrumType::kCymbal, DrumType::kSample, DrumType::kMorpha })
        cases.push_back ({ std::string ("voice_") + DrumType::name (type), kitOfOne (type), Play::singleNotes, 1.5, { kMainBus, kFirstSlotBus }, {} });

    return cases;
}

//==============================================================================
/** The stored channels of one render: two per bus, frames long. */
struct Render
{
    std::vector<int> buses;
    std::vector<std::vector<float>> channels;

    int numFrames() const { return channels.empty() ? 0 : (int) channels.front().size(); }
};

juce::File referenceFolder()
{
    return juce::File (PULSOR_SOUND_REFERENCE_DIR);
}

/** Samples as multiples of kStep, each predicted from the two before it; the residues as
    zigzag varints, compressed. Tails and low drums cost a few bits a sample. */
void writeReference (const juce::File& file, const Render& render)
{
    juce::MemoryOutputStream packed;

    for (auto& channel : render.channels)
    {
        juce::int64 previous = 0, beforePrevious = 0;

        for (auto x : channel)
        {
            const auto q = (juce::int64) std::llround ((double) x / kStep);
            const auto residue = q - (2 * previous - beforePrevious);
            auto zigzag = (juce::uint64) ((residue << 1) ^ (residue >> 63));

            for (; zigzag >= 0x80; zigzag >>= 7)
                packed.writeByte ((char) (0x80 | (zigzag & 0x7f)));

            packed.writeByte ((char) zigzag);
            beforePrevious = previous;
            previous = q;
        }
    }

    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();

    out.writeInt ((int) kMagic);
    out.writeInt (kFormatVersion);
    out.writeInt ((int) kRate);
    out.writeInt (kQuantisationBits);
    out.writeInt (render.numFrames());
    out.writeInt ((int) render.buses.size());

    for (auto bus : render.buses)
        out.writeInt (bus);

    juce::GZIPCompressorOutputStream zipped (out, 9);
    zipped.write (packed.getData(), packed.getDataSize());
}

/** The reference of a case, or nothing when there is none in this format. */
std::optional<Render> readReference (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk() || (juce::uint32) in.readInt() != kMagic || in.readInt() != kFormatVersion || in.readInt() != (int) kRate
        || in.readInt() != kQuantisationBits)
        return {};

    const auto numFrames = in.readInt();
    const auto numBuses = in.readInt();

    if (numFrames <= 0 || numBuses <= 0 || numBuses > ThudraSynthesizer::kNumOutputBuses)
        return {};

    Render render;

    for (int b = 0; b < numBuses; ++b)
        render.buses.push_back (in.readInt());

    juce::GZIPDecompressorInputStream unzipped (in);

    for (int ch = 0; ch < 2 * numBuses; ++ch)
    {
        auto& channel = render.channels.emplace_back ((size_t) numFrames);
        juce::int64 previous = 0, beforePrevious = 0;

        for (auto& x : channel)
        {
            juce::uint64 zigzag = 0;

            for (int shift = 0;; shift += 7)
            {
                if (unzipped.isExhausted() || shift > 63)
                    return {};

                const auto byte = (juce::uint8) unzipped.readByte();
                zigzag |= (juce::uint64) (byte & 0x7f) << shift;

                if ((byte & 0x80) == 0)
                    break;
            }

            const auto residue = (juce::int64) (zigzag >> 1) ^ -(juce::int64) (zigzag & 1);
            const auto q = residue + 2 * previous - beforePrevious;
            x = (float) ((double) q * kStep);
            beforePrevious = previous;
            previous = q;
        }
    }

    return render;
}

//==============================================================================
/** One case's instance, from creation to its render. */
class CaseRenderer
{
public:
    explicit CaseRenderer (const ReferenceCase& c) : referenceCase (c)
    {
        auto& table = processor.getModel().slotTable;

        for (int i = 0; i < kNumUserSlots; ++i)
            table.setType (i, c.kit[(size_t) i]);

        table.recomputeFirstNotes();
        processor.setRateAndBufferSizeDetails (kRate, kBlock);
        processor.prepareToPlay (kRate, kBlock);

        for (auto [index, value] : c.parameters)
            processor.setParameterValue (index, value);

        for (int i = 0; i < kNumUserSlots; ++i)
            if (auto* sample = processor.getEngine().getSlot (i).getContentsAs<SampleSlot>())
                sample->load (ThumpData::fromResource (kSampleResource));
    }

    /** One block of silence. Message thread. */
    void playSilence()
    {
        midi.clear();
        processor.processBlock (buffer, midi);
    }

    bool isSettled() { return processor.isSettled(); }

    /** The case's schedule, on a thread of its own so that its random streams start where
        every run's do, while this thread runs the message loop. */
    Render render()
    {
        juce::int64 length = 0;
        auto& table = processor.getModel().slotTable;
        const auto numSamples = (juce::int64) std::llround (referenceCase.seconds * kRate);
        Scenarios::Schedule schedule;

        if (referenceCase.play == Play::demo)
            schedule = Scenarios::demoGroove (table, 1, length);
        else if (referenceCase.play == Play::dense)
            schedule = Scenarios::densePattern (table, referenceCase.seconds, length);
        else
            schedule = Scenarios::singleNotes (table, 0.5, referenceCase.seconds, length);

        Render result;
        result.buses = referenceCase.buses;
        result.channels.resize (2 * result.buses.size());
        std::atomic<bool> done { false };

        std::thread audio ([&]
        {
            size_t next = 0;

            for (juce::int64 position = 0; position < numSamples; position += kBlock)
            {
                Scenarios::fillBlock (schedule, next, position, kBlock, midi);
                processor.processBlock (buffer, midi);
                const auto n = (int) std::min<juce::int64> (kBlock, numSamples - position);

                for (size_t b = 0; b < result.buses.size(); ++b)
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        const auto* samples = buffer.getReadPointer (2 * result.buses[b] + ch);
                        result.channels[2 * b + (size_t) ch].insert (result.channels[2 * b + (size_t) ch].end(), samples, samples + n);
                    }
            }

            done = true;
        });

        while (! done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        audio.join();
        return result;
    }

    const ReferenceCase& referenceCase;

private:
    VorlaPulsorAudioProcessor processor;
    juce::AudioBuffer<float> buffer { ThudraSynthesizer::kNumOutputChannels, kBlock };
    juce::MidiBuffer midi;
};

/** Plays every instance kSettleBlocks of silence at the pace of real time (the background
    work runs on timers and threads), then more for any that has not settled yet; false for
    those that settled late, whose state at the start then differs slightly from run to run. */
std::vector<bool> settleTogether (std::vector<std::unique_ptr<CaseRenderer>>& renderers)
{
    const auto blockMs = 1000.0 * kBlock / kRate;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    std::vector<bool> inTime (renderers.size(), true);

    for (int block = 0;; ++block)
    {
        bool allSettled = block >= kSettleBlocks;

        for (size_t i = 0; i < renderers.size(); ++i)
        {
            auto& renderer = *renderers[i];

            if (block < kSettleBlocks)
            {
                renderer.playSilence();
            }
            else if (! renderer.isSettled())
            {
                inTime[i] = false;
                allSettled = false;
                renderer.playSilence();
            }
        }

        if (allSettled || block * blockMs > 1000.0 * kLateSettleSeconds + kSettleBlocks * blockMs)
            return inTime;

        const auto due = start + (block + 1) * blockMs;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (std::max (0, (int) (due - juce::Time::getMillisecondCounterHiRes())));
    }
}

//==============================================================================
/** Band levels in dB of full scale (a full-scale sine reads 0), averaged over Hann frames. */
std::vector<double> thirdOctaveLevels (const std::vector<float>& x)
{
    constexpr double kLowestCentreHz = 20.0, kHighestCentreHz = 20000.0;
    std::vector<double> power (kSpectrumFrame / 2 + 1, 0.0);
    int frames = 0;

    for (int offset = 0; frames == 0 || offset + kSpectrumFrame / 2 < (int) x.size(); offset += kSpectrumFrame / 2, ++frames)
    {
        const auto spectrum = AudioMeasures::powerSpectrum (x.data() + offset, std::max (0, (int) x.size() - offset), kSpectrumFrame);

        for (size_t k = 0; k < power.size(); ++k)
            power[k] += spectrum[k];
    }

    // A full-scale sine puts (N/4)² into its bin through the Hann window, once per side.
    const auto fullScale = frames * std::pow (kSpectrumFrame / 4.0, 2.0);
    std::vector<double> levels;

    for (double centre = kLowestCentreHz; centre <= kHighestCentreHz * 1.01; centre *= std::pow (2.0, 1.0 / 3.0))
    {
        const auto low = centre * std::pow (2.0, -1.0 / 6.0), high = centre * std::pow (2.0, 1.0 / 6.0);
        double band = 0.0;

        for (size_t k = 1; k < power.size(); ++k)
        {
            const auto f = (double) k * kRate / kSpectrumFrame;

            if (f >= low && f < high)
                band += power[k];
        }

        levels.push_back (10.0 * std::log10 (band / fullScale + 1.0e-30));
    }

    return levels;
}

bool envFlag (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr && *value != '\0' && std::string (value) != "0";
}

/** Bit-for-bit comparison with an exact render kept outside the repository. */
void compareExactly (const juce::File& folder, const std::string& name, const Render& render)
{
    juce::MemoryOutputStream flat;

    for (auto& channel : render.channels)
        flat.write (channel.data(), channel.size() * sizeof (float));

    const auto file = folder.getChildFile (name + ".f32");

    if (! file.existsAsFile())
    {
        folder.createDirectory();
        file.replaceWithData (flat.getData(), flat.getDataSize());
        std::printf ("%-18s exact render written\n", name.c_str());
        return;
    }

    juce::MemoryBlock exact;
    file.loadFileAsData (exact);
    const auto size = std::min (exact.getSize(), flat.getDataSize()) / sizeof (float);
    const auto* a = static_cast<const juce::uint32*> (exact.getData());
    const auto* b = static_cast<const juce::uint32*> (flat.getData());
    size_t differing = 0;

    for (size_t k = 0; k < size; ++k)
        differing += a[k] != b[k] ? 1 : 0;

    std::printf ("%-18s %s\n", name.c_str(),
                 exact.getSize() != flat.getDataSize() ? "exact render of another length"
                 : differing == 0                      ? "bit-identical to the exact render"
                                                       : (std::to_string (differing) + " samples differ from the exact render").c_str());
}
} // namespace

//==============================================================================
TEST (SoundReference, EveryCaseSoundsAsItsReference)
{
    const auto updating = envFlag ("PULSOR_UPDATE_SOUND_REFERENCES");
    const auto* exactFolder = std::getenv ("PULSOR_EXACT_RENDERS");
    const auto cases = referenceCases();

    std::vector<std::unique_ptr<CaseRenderer>> renderers;

    for (auto& c : cases)
        renderers.push_back (std::make_unique<CaseRenderer> (c));

    const auto inTime = settleTogether (renderers);

    for (size_t i = 0; i < renderers.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (renderers[i]->isSettled()) << "background work did not settle";

        if (! inTime[i])
            std::printf ("%-18s settled late: it starts from a slightly different state\n", c.name.c_str());

        const auto render = renderers[i]->render();
        renderers[i].reset();

        if (exactFolder != nullptr && *exactFolder != '\0')
            compareExactly (juce::File::getCurrentWorkingDirectory().getChildFile (exactFolder), c.name, render);

        const auto file = referenceFolder().getChildFile (c.name + ".ref");

        if (updating)
        {
            writeReference (file, render);
            std::printf ("%-18s reference written, %lld bytes\n", c.name.c_str(), (long long) file.getSize());
            continue;
        }

        const auto reference = readReference (file);
        ASSERT_TRUE (reference.has_value()) << "no reference " << file.getFullPathName()
                                            << " (PULSOR_UPDATE_SOUND_REFERENCES=1 writes it)";
        ASSERT_EQ (reference->buses, render.buses);
        ASSERT_EQ (reference->numFrames(), render.numFrames());

        for (size_t ch = 0; ch < render.channels.size(); ++ch)
        {
            const auto& ours = render.channels[ch];
            const auto& theirs = reference->channels[ch];
            double worst = 0.0;
            size_t worstAt = 0;

            for (size_t k = 0; k < ours.size(); ++k)
            {
                const auto d = std::abs ((double) ours[k] - (double) theirs[k]);

                if (d > worst)
                {
                    worst = d;
                    worstAt = k;
                }
            }

            std::printf ("%-18s bus %2d %s  max |difference| %.3g at frame %zu\n", c.name.c_str(), render.buses[ch / 2],
                         ch % 2 == 0 ? "L" : "R", worst, worstAt);
            EXPECT_LE (worst, kMaxStoredDifference) << "bus " << render.buses[ch / 2] << " channel " << ch % 2 << " at frame " << worstAt;
        }

        // The main pair's spectrum, channel by channel.
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto ours = thirdOctaveLevels (render.channels[ch]);
            const auto theirs = thirdOctaveLevels (reference->channels[ch]);
            double worst = 0.0;

            for (size_t band = 0; band < ours.size(); ++band)
            {
                if (ours[band] < kBandFloorDb && theirs[band] < kBandFloorDb)
                    continue;

                const auto d = std::abs (ours[band] - theirs[band]);
                worst = std::max (worst, d);
                EXPECT_LE (d, kMaxBandDifferenceDb) << "main " << (ch == 0 ? "L" : "R") << ", band " << band << " (of "
                                                    << ours.size() << " from 20 Hz): " << ours[band] << " dB, reference " << theirs[band];
            }

            std::printf ("%-18s main %s  third-octave bands within %.3g dB\n", c.name.c_str(), ch == 0 ? "L" : "R", worst);
        }
    }
}
