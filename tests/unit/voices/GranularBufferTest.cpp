/*
 * Exercises the grain texture build at two levels. The free-function tests call conditionSource,
 * cutGrain and granulate directly on synthetic sample arrays and check their returned gains, cuts
 * and stats. The fixture tests construct GranularBuffer objects from WAV bytes made in memory and
 * check several behaviours: readiness, texture contents, replacement and rejection of sources,
 * propagation to children, lookup by name, and what readers of view() see while loadSource
 * rebuilds. Texture comparisons between separately built buffers expect identical samples for
 * identical inputs, so a rebuilt texture can be checked against a freshly built one.
 */
#include "ScratchFolder.h"
#include "VoiceTestSupport.h"
#include "voices/grain/GranularBuffer.h"
#include "voices/thump/ThumpCatalogue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    #include <fcntl.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

using namespace VoiceTestSupport;
namespace Build = GrainTextureBuild;

namespace
{
// Every source is conditioned and every buffer built at this one rate.
constexpr double kRate = 44100.0;
// Fixture buffers use this length, shorter than the full slot length the full-length granulate
// test uses.
constexpr int kShortTexture = 24000;

// Each test gets its own TestModel and a 6615-sample noise hit named "hit" (0.15 s at kRate); test
// is declared first so it exists before hit is built.
struct GrainFixture : ::testing::Test
{
    /** A buffer without the partial textures (quick to build). */
    std::shared_ptr<GranularBuffer> makeBuffer (const ThumpData& record, int length = kShortTexture)
    {
        // Passes true and kSlotPositionStep; the full-buffer tests pass false and 0.4f in these
        // places instead.
        return std::make_shared<GranularBuffer> (test.aggregator, test.model.rates, record, true, length,
                                                 GranularBuffer::kSlotPositionStep);
    }

    static ThumpData record (const juce::String& name, const std::vector<float>& samples)
    {
        // Goes through WAV bytes so the buffer decodes the source the way it would decode a file;
        // the third argument is left empty.
        return ThumpData::fromBytes (name, makeWav (samples), {});
    }

    static std::vector<float> textureOf (const GranularBuffer& buffer)
    {
        // Sized from getLength so a buffer of any length is copied and compared whole.
        std::vector<float> x ((size_t) buffer.getLength());
        buffer.copyTexture (x.data(), buffer.getLength());
        return x;
    }

    TestModel test { kRate };
    ThumpData hit = record ("hit", noiseHit (6615));
};
} // namespace

// conditionSource works in place and returns the gain it applied. A copy scaled by 0.5 must come
// back with twice the gain and then match the original sample for sample.
TEST (GrainTextureBuild, SourceIsNormalisedBeforeTheGainStages)
{
    // A source peaking at half the level of another is brought up by a gain twice as large and
    // then conditioned exactly alike.
    auto loud = noiseHit (6615, 0.9f);
    // Copying before scaling keeps the same noise in both arrays, so any difference after
    // conditioning comes from level alone.
    auto half = loud;
    for (auto& x : half)
        x *= 0.5f;

    const auto loudGain = Build::conditionSource (loud.data(), (int) loud.size(), kRate);
    const auto halfGain = Build::conditionSource (half.data(), (int) half.size(), kRate);

    // The tolerance is relative to halfGain, so it scales with the gain's size.
    EXPECT_NEAR (halfGain, 2.0f * loudGain, 1e-4f * halfGain);
    // Equal outputs show that nothing level-dependent happens before the source is normalised.
    for (size_t i = 0; i < loud.size(); ++i)
        ASSERT_NEAR (half[i], loud[i], 1e-4f) << "sample " << i;
}

// The threshold lies between the two cases: 1/200 is below 1/150 and is rejected, while 1/100 is
// above it and is kept. A zero source is rejected too. A returned gain that is not above zero
// marks a rejected source.
TEST (GrainTextureBuild, SourcesQuieterThanOneIn150AreRejected)
{
    // A 5 kHz tone passes the 300 Hz high-pass at its level.
    struct Case
    {
        float amplitude;
        bool usable;
    };

    // Each Case is copied out of the initializer list.
    for (const auto c : { Case { 1.0f / 200.0f, false }, Case { 1.0f / 100.0f, true }, Case { 0.0f, false } })
    {
        // 4410 samples are 0.1 s of the tone at kRate.
        auto x = tone (4410, 5000.0, c.amplitude);
        EXPECT_EQ (Build::conditionSource (x.data(), (int) x.size(), kRate) > 0.0f, c.usable) << c.amplitude;
    }
}

TEST (GrainTextureBuild, SilentGrainIsReplacedFurtherOn)
{
    // Silent up to sample 600: the grain at 153 is silent, the one 150 samples on reaches the
    // loud part and is kept.
    auto source = noiseHit (3000);
    std::fill (source.begin(), source.begin() + 600, 0.0f);
    // The grain buffer holds exactly one grain; cutGrain writes the chosen grain here.
    std::vector<float> grain (Build::kGrainLength);

    // The first attempt at 153 fails; the second, at 303 = 153 + 150, reaches the loud part that
    // starts at 600.
    const auto cut = Build::cutGrain (source.data(), (int) source.size(), 153, grain.data(), kRate);

    EXPECT_EQ (cut.start, 303);
    EXPECT_TRUE (cut.accepted);
    EXPECT_EQ (cut.attempts, 2);
    // A peak above 0.1 shows that the accepted grain was copied from the loud part and not left
    // silent.
    EXPECT_GT (peakOf (grain.data(), 0, Build::kGrainLength), 0.1f);
}

TEST (GrainTextureBuild, SourceWithoutUsableGrainEndsAfterOnePass)
{
    // Only the last sample sounds, and no grain ever reaches it.
    std::vector<float> source (5000, 0.0f);
    source.back() = 1.0f;
    std::vector<float> grain (Build::kGrainLength);
    // span is the last start at which a whole grain still fits.
    const auto span = (int) source.size() - Build::kGrainLength;

    const auto cut = Build::cutGrain (source.data(), (int) source.size(), 0, grain.data(), kRate);
    EXPECT_FALSE (cut.accepted);
    // Counts every retry step from 0 up to span, plus the attempt at 0 itself; no second pass
    // follows.
    EXPECT_EQ (cut.attempts, span / Build::kRetryStep + 1);

    // granulate still lays grains into the texture when none is accepted, and it counts each one
    // as unaccepted.
    std::vector<float> texture (20000);
    // A null progress callback is passed here, unlike the full-length test.
    const auto stats = Build::granulate (source.data(), (int) source.size(), texture.data(), (int) texture.size(), 0.4f,
                                         kRate, false, nullptr);
    EXPECT_GT (stats.grains, 0);
    EXPECT_EQ (stats.unacceptedGrains, stats.grains);
}

TEST (GrainTextureBuild, FullLengthTextureHoldsAbout2000Grains)
{
    auto source = noiseHit (6615);
    // Conditions the source first, and stops the test if the source is rejected, before granulate
    // runs on it.
    ASSERT_GT (Build::conditionSource (source.data(), (int) source.size(), kRate), 0.0f);
    std::vector<float> texture (GranularBuffer::kSlotLength);

    // The callback receives a sample count; these record that it never falls, where it ends and
    // how often it runs.
    int progressCalls = 0, lastProgress = 0;
    bool progressIncreasing = true;
    const auto stats = Build::granulate (source.data(), (int) source.size(), texture.data(), (int) texture.size(), 0.4f,
                                         kRate, false, [&] (int n)
                                         {
                                             // Once a decrease is seen, progressIncreasing stays
                                             // false.
                                             progressIncreasing = progressIncreasing && n >= lastProgress;
                                             lastProgress = n;
                                             ++progressCalls;
                                         });

    // Hops of 92 to 98 samples, about 95.3 on average, over 192000 − 383 samples.
    EXPECT_GE (stats.grains, 1980);
    // Worked number: (192000 − 383) / 95.3 ≈ 2011 grains, inside 1980–2040.
    EXPECT_LE (stats.grains, 2040);
    EXPECT_EQ (stats.unacceptedGrains, 0);
    EXPECT_TRUE (progressIncreasing);
    // Progress ends at the texture length, so it is reported in samples filled.
    EXPECT_EQ (lastProgress, GranularBuffer::kSlotLength);
    EXPECT_GT (progressCalls, 1000);
}

// Reseeding before each build gives every texture the same random grain choices, so only filtering
// chosen by name can make two of them differ.
TEST_F (GrainFixture, Hat6AndHat7GetTheExtraHighPass)
{
    const auto samples = noiseHit (6615);

    auto build = [&] (const juce::String& name)
    {
        ClassicRand::thisThread().seed (99);
        // Each build makes a new buffer from the same samples under a different name.
        return textureOf (*makeBuffer (record (name, samples)));
    };

    // Low-frequency share of the energy, through a one-pole low-pass at about 700 Hz.
    auto lowShare = [] (const std::vector<float>& x)
    {
        double low = 0, total = 0, state = 0;
        for (auto v : x)
        {
            state += 0.1 * (v - state);
            low += state * state;
            total += (double) v * v;
        }
        // Ratio of the low-passed energy to the total energy.
        return low / total;
    };

    const auto plain = build ("hihatthump_hat5");
    // A name outside hat6 and hat7 gets the same texture as hat5.
    EXPECT_EQ (build ("snare1"), plain);

    for (auto name : { "hihatthump_hat6", "hihatthump_hat7" })
    {
        const auto filtered = build (name);
        EXPECT_NE (filtered, plain) << name;
        // The extra high-pass must cut the low-frequency share by at least a fifth.
        EXPECT_LT (lowShare (filtered), lowShare (plain) * 0.8) << name;
    }
}

// loadSource compares the name to the current one: a record with the same name is ignored even
// when its bytes differ.
TEST_F (GrainFixture, LoadingTheCurrentRecordAgainChangesNothing)
{
    auto buffer = makeBuffer (hit);
    ASSERT_TRUE (buffer->isReady());
    const auto before = textureOf (*buffer);

    // Same name, other bytes: still the current record.
    buffer->loadSource (record ("hit", noiseHit (6615, 0.5f, 1234)));
    EXPECT_EQ (textureOf (*buffer), before);

    // A new name with the same bytes as the ignored load does trigger a rebuild.
    buffer->loadSource (record ("other hit", noiseHit (6615, 0.5f, 1234)));
    EXPECT_TRUE (buffer->isReady());
    EXPECT_NE (textureOf (*buffer), before);
    EXPECT_EQ (buffer->getCurrentSourceName(), "other hit");
}

// Each case starts from a ready buffer, so a failed load is shown to clear the old texture rather
// than keep it.
TEST_F (GrainFixture, UnusableSourcesLeaveTheBufferSilentAndNotReady)
{
    struct Case
    {
        const char* what;
        ThumpData source;
    };

    // The "too quiet" case is below the conditioning threshold. The "one grain long" case leaves
    // no start position for a grain.
    const Case cases[] = {
        { "silent", record ("silent", std::vector<float> (6615, 0.0f)) },
        { "too quiet", record ("quiet", tone (6615, 5000.0, 1.0f / 200.0f)) },
        { "one grain long", record ("short", noiseHit (GranularBuffer::kGrainLength)) },
        { "not a WAV file", ThumpData::fromBytes ("garbage", juce::MemoryBlock ("not a wave file", 15), {}) },
        { "missing file", ThumpData::fromFile (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no such grain source.wav")) },
    };

    for (const auto& c : cases)
    {
        // A fresh buffer per case keeps one case's failure from affecting the next.
        auto buffer = makeBuffer (hit);
        ASSERT_TRUE (buffer->isReady());

        buffer->loadSource (c.source);

        EXPECT_FALSE (buffer->isReady()) << c.what;
        // Nothing is offered to readers once the source is rejected.
        EXPECT_EQ (buffer->view().available, 0) << c.what;
        const auto texture = textureOf (*buffer);
        EXPECT_EQ (peakOf (texture.data(), 0, (int) texture.size()), 0.0f) << c.what;
    }

    // One sample more than a grain leaves one start position: usable.
    auto buffer = makeBuffer (record ("barely", noiseHit (GranularBuffer::kGrainLength + 1)));
    EXPECT_TRUE (buffer->isReady());
}

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
TEST_F (GrainFixture, ASourcePathIsReadOnlyAsARegularFile)
{
    // Files live in a scratch folder so the WAV file and the FIFO do not collide with other runs.
    const ScratchFolder scratch;
    const auto wavFile = scratch.file ("grain.wav");
    const auto bytes = makeWav (noiseHit (6615));
    ASSERT_TRUE (wavFile.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto fifo = scratch.file ("pipe.wav");
    // Creates a FIFO with owner-only permissions; the test stops if that fails.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    auto buffer = makeBuffer (ThumpData::fromFile (wavFile));
    EXPECT_TRUE (buffer->isReady()) << "a regular file";

    // A pipe without a writer would block an ordinary open for good.
    auto done = std::async (std::launch::async, [&] { buffer->loadSource (ThumpData::fromFile (fifo)); });

    // If the load is still blocked after 20 s, the loop opens the pipe for writing again and again
    // to release the reader. That lets the future finish, since a std::async future waits for its
    // task when destroyed.
    if (done.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
    {
        while (done.wait_for (std::chrono::milliseconds (100)) != std::future_status::ready)
            ::close (::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));

        FAIL() << "the build blocked on a pipe";
    }

    // Reaching here means the load returned; the pipe must still be rejected.
    EXPECT_FALSE (buffer->isReady()) << "a pipe";

    // /dev/zero is a character device and is rejected in the same way.
    buffer->loadSource (ThumpData::fromFile (juce::File ("/dev/zero")));
    EXPECT_FALSE (buffer->isReady()) << "a device";
}
#endif

// With false and 0.4f the build includes the partial textures. The result is normalised to a peak
// of 1 and is fully available.
TEST_F (GrainFixture, FullBufferAddsPartialTexturesAndNormalises)
{
    auto full = std::make_shared<GranularBuffer> (test.aggregator, test.model.rates, hit, false, kShortTexture, 0.4f);
    ASSERT_TRUE (full->isReady());
    const auto texture = textureOf (*full);
    EXPECT_NEAR (peakOf (texture.data(), 0, (int) texture.size()), 1.0f, 1e-6f);
    EXPECT_EQ (full->view().available, kShortTexture);
}

// A deferred buffer is not ready after construction. A loadSource before buildPendingSource
// replaces the pending initial source, and buildPendingSource then does nothing.
TEST_F (GrainFixture, DeferredConstructionSourceIsBuiltOnlyWhenStillWanted)
{
    auto deferred = [&]
    {
        return std::make_shared<GranularBuffer> (test.aggregator, test.model.rates, hit, false, kShortTexture, 0.4f,
                                                 GranularBuffer::InitialBuild::deferred);
    };

    auto replaced = deferred();
    EXPECT_FALSE (replaced->isReady());
    replaced->loadSource (record ("other", noiseHit (6615, 0.5f, 5)));
    EXPECT_EQ (replaced->getCurrentSourceName(), "other");
    const auto plainTexture = textureOf (*replaced);
    replaced->buildPendingSource(); // nothing pending any more
    EXPECT_EQ (textureOf (*replaced), plainTexture);

    // Nothing replaces this buffer's source, so buildPendingSource builds the initial one as a
    // full buffer.
    auto kept = deferred();
    kept->buildPendingSource();
    ASSERT_TRUE (kept->isReady());
    const auto texture = textureOf (*kept);
    EXPECT_NEAR (peakOf (texture.data(), 0, (int) texture.size()), 1.0f, 1e-6f);
}

// Every buffer becomes a child of every other and of itself. A load into any of them must reach
// all and still return.
TEST_F (GrainFixture, ChildrenFollowTheParentsSource)
{
    std::vector<std::shared_ptr<GranularBuffer>> buffers { makeBuffer (hit), makeBuffer (hit), makeBuffer (hit) };

    for (auto& a : buffers)
        for (auto& b : buffers)
            a->addChild (b);

    const auto other = record ("other", noiseHit (6615, 0.7f, 77));
    // Loading into the middle buffer shows that propagation does not depend on which buffer is
    // loaded.
    buffers[1]->loadSource (other);

    for (auto& b : buffers)
    {
        EXPECT_EQ (b->getCurrentSourceName(), "other");
        EXPECT_TRUE (b->isReady());
    }

    // A child that is gone is skipped.
    buffers.pop_back();
    // buffers[0] still lists the dropped buffer as a child; the remaining child follows
    // regardless.
    buffers[0]->loadSource (hit);
    EXPECT_EQ (buffers[1]->getCurrentSourceName(), "hit");

    // After clearChildren, loads stay local: buffers[1] keeps "hit".
    buffers[0]->clearChildren();
    buffers[0]->loadSource (other);
    EXPECT_EQ (buffers[1]->getCurrentSourceName(), "hit");
}

// A failed lookup returns false and leaves the current source in place.
TEST_F (GrainFixture, SelectingByName)
{
    auto buffer = makeBuffer (hit);
    EXPECT_FALSE (buffer->selectSourceByName ("no sample is called this"));
    EXPECT_EQ (buffer->getCurrentSourceName(), "hit");

    // Every lookup from here on needs the compiled-in catalogue.
    if (ThumpCatalogue::all().empty())
        GTEST_SKIP() << "no compiled-in samples in this build";

    // An exact name, else the first name that contains the text.
    EXPECT_TRUE (buffer->selectSourceByName ("kick_1"));
    EXPECT_EQ (buffer->getCurrentSourceName(), "kick_1");

    // "snare1" is not a full name here, so the first name that contains it is chosen.
    EXPECT_TRUE (buffer->selectSourceByName ("snare1"));
    EXPECT_EQ (buffer->getCurrentSourceName(), "snarethump_snare1");
    EXPECT_TRUE (buffer->isReady());

    EXPECT_TRUE (buffer->selectSourceByName ("hat6"));
    EXPECT_EQ (buffer->getCurrentSourceName(), "hihatthump_hat6");

    // Every name contains the empty string, so the first catalogue entry is chosen.
    EXPECT_TRUE (buffer->selectSourceByName (""));
    EXPECT_EQ (buffer->getCurrentSourceName(), ThumpCatalogue::all().front().getName());
}

// Reads views while another thread reloads, checking the reported range and that every sample read
// is finite.
TEST_F (GrainFixture, ReadersNeverSeeMoreThanIsBuilt)
{
    auto buffer = makeBuffer (hit);
    const auto other = record ("other", noiseHit (6615, 0.7f, 77));
    std::atomic<bool> done { false };

    std::thread loader ([&]
    {
        // Even i loads other and odd i loads hit, so the sixth and last load is hit.
        for (int i = 0; i < 6; ++i)
            buffer->loadSource (i % 2 == 0 ? other : hit);
        // Set only after every load, so the reader keeps looking through all six.
        done = true;
    });

    int views = 0;

    // At least one look even if the loader wins the race on a busy machine.
    do
    {
        const auto view = buffer->view();
        ASSERT_GE (view.available, 0);
        // available never exceeds length.
        ASSERT_LE (view.available, view.length);

        float sum = 0.0f;
        // Reads 16 samples past length with a stride of 7, so the test needs indexing beyond the
        // view to give finite values too.
        for (int i = 0; i < view.length + 16; i += 7)
            sum += view[i];
        ASSERT_TRUE (std::isfinite (sum));
        ++views;
    } while (! done);

    // Joined before views is checked and before buffer and other go out of scope.
    loader.join();
    EXPECT_GT (views, 0);
}

// buildOn is called before buildPendingSource, so both the initial build and the rebuild run on
// the worker.
TEST_F (GrainFixture, ARebuiltTextureComesInWholeAtTheStartOfABlock)
{
    auto worker = std::make_shared<BackgroundWorker> ("grain builder");
    auto buffer = std::make_shared<GranularBuffer> (test.aggregator, test.model.rates, hit, true, kShortTexture,
                                                    GranularBuffer::kSlotPositionStep, GranularBuffer::InitialBuild::deferred);
    buffer->buildOn (worker);
    buffer->buildPendingSource();
    // The test fails if the worker does not go idle after the initial build within the given time.
    ASSERT_TRUE (worker->waitUntilIdle (20000));
    const auto before = textureOf (*buffer);

    const auto other = record ("other", noiseHit (6615, 0.7f, 77));
    // A fixture buffer with the same length and arguments gives the texture the worker's rebuild
    // must end with.
    const auto expected = textureOf (*makeBuffer (other));
    ASSERT_NE (expected, before);

    // A block that took the texture before the new source was chosen plays the old one to its end.
    const auto block = buffer->view();
    // Returns while the worker rebuilds, so the loop below runs during the build.
    buffer->loadSource (other);

    // Every block that starts while the texture is rebuilt finds a whole texture: never silence
    // beyond a part built so far.
    int looks = 0;

    do
    {
        const auto view = buffer->view();
        // Every view taken during the rebuild is whole: it still shows the old texture in full.
        ASSERT_EQ (view.available, view.length);
        ++looks;
    } while (! worker->waitUntilIdle (0));

    EXPECT_GT (looks, 0);
    // The view taken before the load still reads the old samples after the rebuild finished.
    for (int i = 0; i < block.length; ++i)
        ASSERT_EQ (block[i], before[(size_t) i]) << i;

    // The first block after the build plays the new texture.
    EXPECT_EQ (textureOf (*buffer), expected);
}

// Fixture buffers build without a worker, so every load below finishes while block is held.
TEST_F (GrainFixture, ABlockKeepsItsTextureThroughAnyNumberOfRebuilds)
{
    // Rebuilds and failed loads that all finish while one block plays must not write into the
    // texture that block took: the builder waits for the reader to take a newer one first.
    const auto other = record ("other", noiseHit (6615, 0.7f, 77));
    const auto third = record ("third", noiseHit (6615, 0.4f, 31));
    const auto unreadable = ThumpData::fromBytes ("garbage", juce::MemoryBlock ("not a wave file", 15), {});

    struct Case
    {
        const char* what;
        std::vector<const ThumpData*> loads;
        const ThumpData* heardNext; // nullptr: silence
    };

    // When the last load fails, the next block hears silence; the failed load before a rebuild
    // leaves no trace.
    const Case cases[] = {
        { "two rebuilds", { &other, &third }, &third },
        { "three rebuilds", { &other, &third, &other }, &other },
        { "a failed load, then a rebuild", { &unreadable, &other }, &other },
        { "a rebuild, then a failed load", { &other, &unreadable }, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new buffer per case, with its texture and block taken before any load.
        auto buffer = makeBuffer (hit);
        const auto before = textureOf (*buffer);
        const auto block = buffer->view();

        for (auto* source : c.loads)
            buffer->loadSource (*source);

        // The old block is still fully available after all the loads.
        ASSERT_EQ (block.available, block.length);
        for (int i = 0; i < block.length; ++i)
            ASSERT_EQ (block[i], before[(size_t) i]) << i;

        // The next block hears the last load.
        const auto next = buffer->view();
        // A failed last load expects zeros of the block's length; otherwise it expects a texture
        // built freshly from the last source.
        const auto expected = c.heardNext != nullptr ? textureOf (*makeBuffer (*c.heardNext))
                                                     : std::vector<float> ((size_t) block.length, 0.0f);
        for (int i = 0; i < next.length; ++i)
            ASSERT_EQ (next[i], expected[(size_t) i]) << i;
    }
}
