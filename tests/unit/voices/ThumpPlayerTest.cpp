/*
 * Tests ThumpPlayer: loading WAV data, playing one note with a fade, colour filtering,
 * normalising, converting the rate, refusing bad files, and sharing decoded samples. WAV files are
 * built in memory from float vectors, and PlayerRig owns the InstrumentModel whose slot-0
 * parameters set volume, length and colour before a player is made. Each note renders into a block
 * prefilled with kUntouched, so the samples the player wrote can be counted and the rest checked.
 * Helpers measure a sine's amplitude and undo the fade curve, so filter gains can be compared with
 * a one-pole reference.
 */
#include "ScratchFolder.h"
#include "voices/kick/ThudraParameters.h"
#include "voices/thump/ThumpCatalogue.h"
#include "voices/thump/ThumpPlayer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <thread>

using namespace ThudraParameters;

namespace
{
constexpr double kRate = 44100.0;
// Above any normalised sample, whose magnitude is at most 1, so any sample not equal to 7 was
// written by the player.
constexpr float kUntouched = 7.0f;

juce::MemoryBlock makeWav (const std::vector<float>& samples, double rate = kRate, int bits = 16, int channels = 1)
{
    juce::MemoryBlock bytes;

    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, (unsigned int) channels, bits, {}, 0));
        juce::AudioBuffer<float> buffer (channels, (int) samples.size());

        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, samples.data(), (int) samples.size());

        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    return bytes;
}

ThumpData recordOf (const juce::String& name, const juce::MemoryBlock& bytes)
{
    return ThumpData::fromBytes (name, bytes, {});
}

std::vector<float> constant (float value, int n = 20000)
{
    return std::vector<float> ((size_t) n, value);
}

struct PlayerRig
{
    PlayerRig()
    {
        setThump (1.0, 1.0, 0.5);
    }

    /** The players are on slot 0, whose parameters are the first of the array. */
    void setThump (double volume, double length, double colour)
    {
        model.params.store (kThumpVol, volume);
        model.params.store (kThumpLength, length);
        model.params.store (kThumpColor, colour);
    }

    std::shared_ptr<ThumpPlayer> makePlayer (const juce::String& name = "test")
    {
        return std::make_shared<ThumpPlayer> (model, name, 0);
    }

    /** One note of the player into a block of kUntouched samples. */
    static std::vector<float> playNote (ThumpPlayer& player, int n = 4096)
    {
        // The block starts as kUntouched; resetForNote() starts a fresh note before the n samples
        // are rendered.
        std::vector<float> out ((size_t) n, kUntouched);
        player.resetForNote();
        player.render (out.data(), n);
        return out;
    }

    InstrumentModel model { std::make_shared<EventAggregator> ("thump test") };
};

int countWritten (const std::vector<float>& out)
{
    return (int) std::count_if (out.begin(), out.end(), [] (float x) { return x != kUntouched; });
}

float fadeCurve (int i, double length)
{
    // A raised cosine from 1 down to 0 over fadeLengthFor(length) seconds at 44.1 kHz; the phase
    // advances π divided by the fade's length in samples.
    const auto step = juce::MathConstants<double>::pi / (ThumpPlayer::fadeLengthFor (length) * kRate);
    return (float) (std::cos (i * step) * 0.5 + 0.5);
}

/** Amplitude of a sine of frequency f in x[from, to), by a Hann-windowed projection. */
double sineAmplitude (const std::vector<float>& x, int from, int to, double f)
{
    const auto pi = juce::MathConstants<double>::pi;
    std::complex<double> sum;
    double weights = 0.0;

    for (int i = from; i < to; ++i)
    {
        // Hann window over the range. Projecting onto e^(−j2πfi/rate) and scaling by 2/Σw returns
        // the amplitude of a real sine, whose energy splits between +f and −f.
        const auto w = 0.5 - 0.5 * std::cos (2.0 * pi * (i - from) / (to - from - 1));
        sum += w * (double) x[(size_t) i] * std::polar (1.0, -2.0 * pi * f * i / kRate);
        weights += w;
    }

    return 2.0 * std::abs (sum) / weights;
}

/** The same WAV with its data chunk claiming size bytes. */
juce::MemoryBlock withDataSize (juce::MemoryBlock wav, juce::uint32 size)
{
    // The block is taken by value, so the caller's WAV is left as it was. The first "data" tag
    // found gets the 4 bytes after it overwritten with size, little-endian.
    auto* bytes = static_cast<char*> (wav.getData());

    for (size_t i = 0; i + 8 <= wav.getSize(); ++i)
    {
        if (std::memcmp (bytes + i, "data", 4) == 0)
        {
            const auto littleEndian = juce::ByteOrder::swapIfBigEndian (size);
            std::memcpy (bytes + i + 4, &littleEndian, 4);
            break;
        }
    }

    return wav;
}

} // namespace

TEST (ThumpPlayer, FadeLengthFollowsThumpLength)
{
    // Written while the fade phase is at most π, plus the sample on which it passes π.
    for (auto [length, expected] : { std::pair { 0.0, 46 }, { 0.5, 1589 }, { 1.0, 3133 } })
    {
        PlayerRig rig;
        rig.setThump (1.0, length, 0.5);
        auto player = rig.makePlayer();
        ASSERT_TRUE (player->loadThump (recordOf ("dc", makeWav (constant (0.5f)))));

        const auto out = PlayerRig::playNote (*player);
        const auto written = countWritten (out);

        SCOPED_TRACE ("thump length " + std::to_string (length));
        EXPECT_NEAR (written, expected, 1);
        // The constant 0.5 is normalised up to 1, and the fade starts at full level.
        EXPECT_FLOAT_EQ (out[0], 1.0f);
        EXPECT_LT (out[(size_t) written - 1], 0.002f);
        EXPECT_TRUE (player->isFinished());

        // Nothing more is written for the rest of the note.
        std::vector<float> later (256, kUntouched);
        player->render (later.data(), (int) later.size());
        EXPECT_EQ (countWritten (later), 0);
    }
}

TEST (ThumpPlayer, ColourIsAOnePoleFilterAt50To10000Hz)
{
    struct Case
    {
        double colour;
        double cutoff; // Hz, 0 for no filter
        bool highPass;
    };

    // 0.25 and 0.75 both put the cut-off at 50 + 9950 · 0.25 = 2537.5 Hz.
    for (auto c : { Case { 0.25, 2537.5, false }, Case { 0.75, 2537.5, true }, Case { 0.5, 0.0, false },
                    Case { 0.0, 50.0, false }, Case { 1.0, 10000.0, true } })
    {
        for (auto f : { 300.0, 2537.5, 10150.0 })
        {
            PlayerRig rig;
            rig.setThump (1.0, 1.0, c.colour);
            auto player = rig.makePlayer();

            std::vector<float> sine (20000);

            for (size_t i = 0; i < sine.size(); ++i)
                sine[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * f * (double) i / kRate);

            ASSERT_TRUE (player->loadThump (recordOf ("sine", makeWav (sine, kRate, 24))));

            auto out = PlayerRig::playNote (*player);

            // Dividing by the fade curve restores the filtered sine over the samples measured (700
            // to 1500), where the curve is still well above 0.
            for (int i = 0; i < 1500; ++i)
                out[(size_t) i] /= fadeCurve (i, 1.0);

            // The reference: a one-pole low-pass y = k·x + (1 − k)·y, or x minus it.
            auto expected = 1.0;

            if (c.cutoff > 0.0)
            {
                // k = 1 − e^(−2π·fc/rate) is the one-pole coefficient. The low-pass response at
                // frequency f is k / (1 − (1 − k)·e^(−jω)), and the high-pass is one minus it.
                const auto k = 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * c.cutoff / kRate);
                const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f / kRate);
                const auto lowPass = k / (1.0 - (1.0 - k) * z);
                expected = std::abs (c.highPass ? 1.0 - lowPass : lowPass);
            }

            SCOPED_TRACE ("colour " + std::to_string (c.colour) + " at " + std::to_string (f) + " Hz");
            // The allowed error is 3% of the expected gain plus 0.005 for gains near 0.
            EXPECT_NEAR (sineAmplitude (out, 700, 1500, f), expected, 0.03 * expected + 0.005);

            if (c.colour == 0.25 && f == 2537.5)
                EXPECT_NEAR (expected, std::sqrt (0.5), 0.01); // the −3 dB point
        }
    }
}

TEST (ThumpPlayer, NormalisesToFullScaleRaisingQuietSamplesAtMostTwofold)
{
    // The gain is 1/|peak| capped at 2. A peak of 0.25 gets ×2 and gives 0.5; 0.8 gets ×1.25 and
    // gives 1.0; −0.6 gives −1.
    for (auto [peak, expected] : { std::pair { 0.25f, 0.5f }, { 0.8f, 1.0f }, { -0.6f, -1.0f } })
    {
        PlayerRig rig;
        auto player = rig.makePlayer();
        ASSERT_TRUE (player->loadThump (recordOf ("level", makeWav (constant (peak), kRate, 24))));

        SCOPED_TRACE ("peak " + std::to_string (peak));
        EXPECT_NEAR (PlayerRig::playNote (*player)[0], expected, 1.0e-4f);
    }
}

TEST (ThumpPlayer, ConvertsTheRateOnlyWhenMoreThan1000HzFrom44100)
{
    // step is how far the source position moves per output sample. 48000 Hz gives 44100/48000 ≈
    // 0.919; 45000 Hz is within 1000 Hz of 44100, so it plays unconverted at step 1; 22050 Hz
    // gives 2.
    for (auto [rate, step] : { std::pair { 48000.0, 44100.0 / 48000.0 }, { 45000.0, 1.0 }, { 22050.0, 2.0 } })
    {
        PlayerRig rig;
        rig.model.rates.setSampleRate (rate);
        auto player = rig.makePlayer();

        // A ramp: each sample's value tells which index was read.
        std::vector<float> ramp (20000);

        // Values below 1 written as 32-bit float, so each one reads back exactly and tells its
        // index.
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = (float) i / 32768.0f;

        ASSERT_TRUE (player->loadThump (recordOf ("ramp", makeWav (ramp, kRate, 32))));

        const auto out = PlayerRig::playNote (*player);
        // The ramp peaks at 19999/32768, so normalising multiplies by about 1.64, under the
        // twofold cap.
        const auto gain = 32768.0f / 19999.0f; // normalisation

        SCOPED_TRACE ("rate " + std::to_string (rate));

        for (int i = 1; i < 1000; i += 37)
        {
            // The fade's phase moves with the source position, i·step, rather than with the output
            // index.
            const auto curve = (float) (std::cos (juce::MathConstants<double>::pi * i * step / (0.071 * kRate)) * 0.5 + 0.5);
            const auto index = out[(size_t) i] / curve / gain * 32768.0f;
            // The sample at or before the source position is read, not an interpolation. For
            // example, at 48000 Hz, i = 38 gives 38·0.919 ≈ 34.9 and reads index 34.
            EXPECT_NEAR (index, std::floor (i * step), 0.5) << "output sample " << i;
        }
    }
}

TEST (ThumpPlayer, UnusableFilesAreRefusedAndTheOldThumpKeepsPlaying)
{
    const auto good = makeWav (constant (0.5f));

    auto truncated = good;
    truncated.setSize (good.getSize() / 2);

    // The data chunk claims about two gigabytes.
    const auto absurd = withDataSize (good, 0x7ffffff0u);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    // "missing" writes no file and "empty" makes a file of zero bytes; the rest are written from
    // their bytes.
    const Case cases[] = { { "missing", {} },
                           { "text", juce::MemoryBlock ("this is not a wave file at all", 30) },
                           { "empty", {} },
                           { "truncated", truncated },
                           { "absurd", absurd } };

    for (auto& c : cases)
    {
        PlayerRig rig;
        auto player = rig.makePlayer();
        auto child = rig.makePlayer ("child");
        // A link needs both sides: the child names its master and the master lists the child.
        child->setMaster (player);
        player->addChild (child);
        ASSERT_TRUE (player->loadThump (recordOf ("good", good)));

        const ScratchFolder scratch;
        const auto file = scratch.file (juce::String (c.name) + ".wav");

        if (juce::String (c.name) == "empty")
            ASSERT_TRUE (file.create().wasOk());
        else if (juce::String (c.name) != "missing")
            ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        SCOPED_TRACE (c.name);
        EXPECT_FALSE (player->loadThumpFile (file));

        // The file is remembered as the current thump, but the sound stays.
        EXPECT_EQ (player->currentThump().getName(), juce::String (c.name));
        // The child reports the master's current thump, including the path of the refused file.
        EXPECT_EQ (child->currentThump().getPath(), file.getFullPathName());
        // Both still play the good thump, normalised from 0.5 to 1.
        EXPECT_FLOAT_EQ (PlayerRig::playNote (*player)[0], 1.0f);
        EXPECT_FLOAT_EQ (PlayerRig::playNote (*child)[0], 1.0f);

        // Bytes that cannot be decoded are refused without becoming current.
        if (c.bytes.getSize() > 0)
        {
            EXPECT_FALSE (player->loadThump (recordOf ("bad bytes", c.bytes)));
            EXPECT_NE (player->currentThump().getName(), "bad bytes");
        }
    }
}

TEST (ThumpPlayer, LongFilesAreCutAndNonFiniteSamplesSilenced)
{
    PlayerRig rig;
    auto player = rig.makePlayer();

    // Ten seconds at 44.1 kHz, cut to kMaxLength on load; samples 3 and 5 are NaN and infinity.
    auto samples = constant (0.5f, 10 * 44100);
    samples[3] = std::numeric_limits<float>::quiet_NaN();
    samples[5] = std::numeric_limits<float>::infinity();

    const ScratchFolder scratch;
    const auto file = scratch.file ("long.wav");
    const auto bytes = makeWav (samples, kRate, 32);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    ASSERT_TRUE (player->loadThumpFile (file));
    EXPECT_EQ (player->getSamples()->size(), ThumpSamples::kMaxLength);
    EXPECT_EQ (player->currentThump().getName(), "long");

    const auto out = PlayerRig::playNote (*player);
    EXPECT_FLOAT_EQ (out[0], 1.0f); // normalised, the bad samples ignored
    // The non-finite samples play as silence.
    EXPECT_EQ (out[3], 0.0f);
    EXPECT_EQ (out[5], 0.0f);
}

TEST (ThumpPlayer, ChildrenShareTheMastersThump)
{
    PlayerRig rig;
    auto master = rig.makePlayer ("master");
    auto children = { rig.makePlayer ("a"), rig.makePlayer ("b") };

    ASSERT_TRUE (master->loadThump (recordOf ("first", makeWav (constant (0.5f)))));

    for (auto& child : children)
    {
        child->setMaster (master);
        master->addChild (child);
        EXPECT_EQ (child->currentThump().getName(), "first");
    }

    ASSERT_TRUE (master->loadThump (recordOf ("second", makeWav (constant (-0.5f)))));

    for (auto& child : children)
    {
        EXPECT_EQ (child->currentThump().getName(), "second");
        // Children hold the master's decoded samples rather than a decoding of their own.
        EXPECT_EQ (child->getSamples(), master->getSamples()); // decoded once
        EXPECT_FLOAT_EQ (PlayerRig::playNote (*child)[0], -1.0f);
    }

    // Detached, a player has nothing to play and never holds a voice up.
    master->detachAll();

    for (auto& child : children)
    {
        EXPECT_FALSE (child->isLoaded());
        const auto out = PlayerRig::playNote (*child);
        EXPECT_TRUE (child->isFinished());
        EXPECT_EQ (countWritten (out), 0);
    }
}

TEST (ThumpPlayer, PlayersOfOneCompiledInThumpShareOneDecoding)
{
    // Every kick player starts on the catalogue's first thump; unlinked players hold one copy
    // of it, the same as a decoding of their own would give.
    ASSERT_FALSE (ThumpCatalogue::plain().empty());
    const auto& record = ThumpCatalogue::plain().front();

    PlayerRig rig;
    auto a = rig.makePlayer ("a");
    auto b = rig.makePlayer ("b");
    ASSERT_TRUE (a->loadThump (record));
    ASSERT_TRUE (b->loadThump (record));
    ASSERT_NE (a->getSamples(), nullptr);
    // Two players loading the same compiled-in record get the same decoded samples.
    EXPECT_EQ (a->getSamples(), b->getSamples());

    // Bytes a state brought with it belong to that record: equal bytes, a copy of their own.
    auto c = rig.makePlayer ("c");
    // Bytes copied into a record of their own decode separately, to equal samples.
    ASSERT_TRUE (c->loadThump (recordOf ("copy", juce::MemoryBlock (record.getData(), record.getSize()))));
    ASSERT_NE (c->getSamples(), a->getSamples());
    ASSERT_EQ (c->getSamples()->size(), a->getSamples()->size());
    EXPECT_EQ (std::memcmp (c->getSamples()->data(), a->getSamples()->data(), sizeof (float) * (size_t) a->getSamples()->size()), 0);
}

TEST (ThumpPlayer, LoadingWhileAnotherThreadPlaysNeverTearsTheSample)
{
    PlayerRig rig;
    // Length 0 keeps the fade, and so each note, short, so the audio thread plays many notes.
    rig.setThump (1.0, 0.0, 0.5);
    auto player = rig.makePlayer();
    const auto up = recordOf ("up", makeWav (constant (0.5f)));
    const auto down = recordOf ("down", makeWav (constant (-0.5f)));
    ASSERT_TRUE (player->loadThump (up));

    std::atomic<bool> stop { false };
    std::atomic<int> notes { 0 }, torn { 0 };

    std::thread audio ([&]
    {
        std::vector<float> out (64);

        while (! stop)
        {
            player->resetForNote();
            std::fill (out.begin(), out.end(), kUntouched);
            player->render (out.data(), (int) out.size());

            // Each note's first sample is the normalised start of whichever thump it played, +1 or
            // −1; any other value shows a note read a mix of the two.
            if (out[0] != 1.0f && out[0] != -1.0f)
                ++torn;

            ++notes;
        }
    });

    // Alternates the two thumps 400 times while the other thread keeps starting and rendering
    // notes.
    for (int i = 0; i < 400; ++i)
        player->loadThump (i % 2 == 0 ? down : up);

    stop = true;
    audio.join();

    EXPECT_GT (notes.load(), 0);
    EXPECT_EQ (torn.load(), 0);
}
