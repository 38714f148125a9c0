/*
 * Renders drum sounds sample by sample from recipe structs into Signal buffers, using only the
 * deterministic math and Random so the same recipe and seeds give the same bytes. Small helpers
 * for noise bursts, struck modes, saturation and peak normalisation are layered by the public
 * renderers for kicks, snares, hats, cymbals and the MiscKind sounds. Frequencies, levels and
 * decays come from recipe constants or local design generators, while the caller's noise generator
 * feeds the noise layers and the cymbal mode phases, so the order of noise draws inside a renderer
 * fixes its output. finishSound then treats a set of rendered channels together.
 */
#include "DrumSounds.h"

#include <algorithm>
#include <array>

// Random draws are made one per statement: the order in which function arguments are evaluated
// differs between compilers, and the samples must not.

namespace ResourceSynth
{
namespace
{
// 1/√2, the Q that gives a second-order Butterworth response; used for every plain high or low cut
// here.
constexpr double kButterworthQ = 0.70710678118654752;

double peakOf (const Signal& signal)
{
    // Largest absolute sample; 0 for an empty signal, and std::fmax keeps the running peak when a
    // sample is NaN.
    double peak = 0.0;

    for (auto x : signal)
        peak = std::fmax (peak, std::fabs (x));

    return peak;
}

/** Scales a layer to peak 1 so that recipe levels mean the same for every layer. */
void normalise (Signal& signal)
{
    // A zero peak (empty or silent signal) is left untouched instead of dividing by zero; a peak
    // of 0.5 doubles every sample.
    const double peak = peakOf (signal);

    if (peak > 0.0)
        for (auto& x : signal)
            x /= peak;
}

// The filter is taken by value, so its state starts fresh for this signal and the caller's object
// is unchanged.
void applyFilter (Signal& signal, Biquad filter) { filter.processInPlace (signal); }

/** Noise burst through a band: the beater, stick and hand sounds. */
Signal noiseBurst (int numSamples, double sampleRate, Random& noise, Biquad::Type type, double frequency,
                   double q, double attackSeconds, double tauSeconds)
{
    Signal burst (size_t (numSamples), 0.0);
    Biquad filter (type, frequency, q, sampleRate);
    const double fall = decayPerSample (tauSeconds, sampleRate);
    // Clamped to at least one sample so the ramp below never divides by zero.
    const int attack = std::max (1, samplesFor (attackSeconds, sampleRate));
    double level = 1.0;

    for (int i = 0; i < numSamples; ++i)
    {
        // Linear ramp from 0, so the first sample of every burst is exactly zero.
        const double rise = i < attack ? double (i) / attack : 1.0;
        // One noise draw per sample: a burst consumes numSamples values from the shared generator,
        // shifting every later noise draw in the caller.
        burst[size_t (i)] = filter.process (noise.bipolar()) * rise * level;
        // Multiplying by the per-sample factor each step gives an exponential decay with time
        // constant tauSeconds.
        level *= fall;
    }

    // Callers pass a level relative to this unit peak.
    normalise (burst);
    return burst;
}

/** A handful of struck modes, each given as frequency, time constant and level. */
struct Mode
{
    // Frequency in Hz, decay time constant in seconds and starting level of one mode.
    double hz, tauSeconds, level;
};

// Sums the modes into one buffer, rendering each partial over the whole length in turn; the result
// is not normalised, so callers normalise when levels must mean a peak.
template <size_t N>
Signal struckModes (const std::array<Mode, N>& modes, int numSamples, double sampleRate)
{
    Signal out (size_t (numSamples), 0.0);

    for (const auto& mode : modes)
    {
        // Sine phase: every mode starts at zero, so the strike has no step.
        DampedPartial partial (mode.hz, mode.tauSeconds, mode.level, 0.0, sampleRate);

        for (auto& x : out)
            x += partial.next();
    }

    return out;
}

// A drive of 1 or less leaves the signal unchanged.
void saturate (Signal& signal, double drive)
{
    if (drive <= 1.0)
        return;

    // Dividing by tanh(drive) maps an input of 1 back to 1; with drive 2, tanh(2) ≈ 0.964, so an
    // input of 0.5 becomes tanh(1)/0.964 ≈ 0.790.
    const double normaliser = 1.0 / tanhDet (drive);

    for (auto& x : signal)
        x = tanhDet (drive * x) * normaliser;
}

// The classic six-oscillator hat: no two tones in a simple ratio, so no pitch is heard.
constexpr std::array<double, 6> kMetalClusterRatios { 1.0, 1.4823, 1.8003, 2.5461, 2.6303, 3.8967 };

// --------------------------------------------------------------------------------------------

Signal renderRimClick (int n, double sr, Random& noise)
{
    // The modes are normalised on their own before the high-passed noise click is added at 0.9 of
    // their peak.
    Signal out = struckModes (std::array<Mode, 5> { { { 212.0, 0.012, 0.35 },
                                                      { 468.0, 0.026, 0.55 },
                                                      { 1642.0, 0.019, 1.0 },
                                                      { 2377.0, 0.010, 0.5 },
                                                      { 3851.0, 0.006, 0.3 } } },
                              n, sr);
    normalise (out);
    addInto (out, noiseBurst (n, sr, noise, Biquad::Type::highPass, 2200.0, kButterworthQ, 0.0001, 0.0012), 0.9);
    return out;
}

// Noise through two band-passes and a low cut, shaped by an envelope built from four hand bursts.
Signal renderClap (int n, double sr, Random& noise)
{
    // Several hands a few milliseconds apart, then the room.
    constexpr std::array<double, 4> burstStartsMs { 0.0, 8.7, 17.1, 28.4 };
    constexpr double burstTauSeconds = 0.0024;
    constexpr double tailTauSeconds = 0.048;

    Signal envelope (size_t (n), 0.0);

    for (size_t b = 0; b < burstStartsMs.size(); ++b)
    {
        // Burst start in samples; the last burst uses the long tail constant, giving the room.
        const int start = samplesFor (burstStartsMs[b] / 1000.0, sr);
        const bool isLast = b + 1 == burstStartsMs.size();
        const double tau = isLast ? tailTauSeconds : burstTauSeconds;

        // Taking the maximum rather than the sum keeps overlapping bursts from stacking above a
        // single burst's level.
        for (int i = start; i < n; ++i)
            envelope[size_t (i)] = std::fmax (envelope[size_t (i)], attackDecay ((i - start) / sr, 0.0003, tau));
    }

    Biquad body (Biquad::Type::bandPass, 1150.0, 1.3, sr);
    Biquad air (Biquad::Type::bandPass, 2600.0, 0.9, sr);
    Biquad lowCut (Biquad::Type::highPass, 500.0, kButterworthQ, sr);
    Signal out (size_t (n), 0.0);

    for (int i = 0; i < n; ++i)
    {
        // One draw feeds both bands, so body and air are filtered from the same noise.
        const double x = noise.bipolar();
        out[size_t (i)] = lowCut.process (body.process (x) + 0.45 * air.process (x)) * envelope[size_t (i)];
    }

    return out;
}

// No noise is drawn: two square oscillators at 562 and 845 Hz through a band-pass, with a fast and
// a slow decay mixed 65/35.
Signal renderCowbell (int n, double sr, Random&)
{
    SquareOscillator low (562.0, 0.0, sr);
    SquareOscillator high (845.0, 0.0, sr);
    Biquad band (Biquad::Type::bandPass, 845.0, 2.2, sr);
    Biquad lowCut (Biquad::Type::highPass, 300.0, kButterworthQ, sr);
    const double fastFall = decayPerSample (0.011, sr);
    const double slowFall = decayPerSample (0.085, sr);
    // Not clamped to one sample; if this were 0 the condition below is never true, so no division
    // by zero happens.
    const int attack = samplesFor (0.0005, sr);
    double fast = 1.0, slow = 1.0;
    Signal out (size_t (n), 0.0);

    for (int i = 0; i < n; ++i)
    {
        const double rise = i < attack ? double (i) / attack : 1.0;
        const double tone = band.process (low.next() + high.next());
        out[size_t (i)] = lowCut.process (tone) * rise * (0.65 * fast + 0.35 * slow);
        fast *= fastFall;
        slow *= slowFall;
    }

    return out;
}

Signal renderWoodBlock (int n, double sr, Random& noise)
{
    // Three modes normalised, then a short band-passed noise burst at half their peak.
    Signal out = struckModes (std::array<Mode, 3> { { { 1183.0, 0.030, 1.0 }, { 2851.0, 0.012, 0.45 }, { 4617.0, 0.005, 0.2 } } },
                              n, sr);
    normalise (out);
    addInto (out, noiseBurst (n, sr, noise, Biquad::Type::bandPass, 3000.0, 0.8, 0.0001, 0.0006), 0.5);
    return out;
}

// High- and low-cut noise under an attack-decay envelope, broken into short stretches at random
// levels.
Signal renderShaker (int n, double sr, Random& noise)
{
    constexpr double beadSeconds = 0.0011;
    const int beadLength = std::max (1, samplesFor (beadSeconds, sr));
    Biquad lowCut (Biquad::Type::highPass, 4500.0, kButterworthQ, sr);
    Biquad highCut (Biquad::Type::lowPass, 12000.0, kButterworthQ, sr);
    double beadLevel = 1.0;
    Signal out (size_t (n), 0.0);

    for (int i = 0; i < n; ++i)
    {
        // The beads land unevenly: hold a random level for each short stretch.
        if (i % beadLength == 0)
            beadLevel = noise.between (0.35, 1.0);

        const double envelope = attackDecay (i / sr, 0.012, 0.035);
        out[size_t (i)] = highCut.process (lowCut.process (noise.bipolar())) * envelope * beadLevel;
    }

    return out;
}

Signal renderTambourine (int n, double sr, Random& noise)
{
    // Eighteen jingle partials, six around each centre, each within ±3% of it.
    constexpr std::array<double, 3> jingleCentresHz { 5230.0, 7410.0, 9820.0 };
    constexpr int partialsPerJingle = 6;
    // Fixed seed: the jingle layout is identical in every render and on every channel; only the
    // noise burst differs.
    Random design (0x7a3b0u);
    Signal jingles (size_t (n), 0.0);

    for (auto centre : jingleCentresHz)
    {
        for (int p = 0; p < partialsPerJingle; ++p)
        {
            const double hz = centre * design.between (0.97, 1.03);
            const double tau = design.between (0.06, 0.11);
            const double level = design.between (0.5, 1.0);
            DampedPartial partial (hz, tau, level, 0.0, sr);

            for (auto& x : jingles)
                x += partial.next();
        }
    }

    normalise (jingles);
    // The noise burst is the base layer; jingles are added at 1.2 of its peak and a low 250 Hz
    // thump on top.
    Signal out = noiseBurst (n, sr, noise, Biquad::Type::highPass, 6000.0, kButterworthQ, 0.0005, 0.025);
    addInto (out, jingles, 1.2);
    addInto (out, struckModes (std::array<Mode, 1> { { { 250.0, 0.015, 0.25 } } }, n, sr), 1.0);
    return out;
}

// A sine sweeping from 3200 Hz (120 + 3080 while sweep is 1) down toward 120 Hz, then driven at 2;
// no noise is drawn.
Signal renderZap (int n, double sr, Random&)
{
    const double sweepFall = decayPerSample (0.012, sr);
    const double levelFall = decayPerSample (0.045, sr);
    double sweep = 1.0, level = 1.0, phase = 0.0;
    Signal out (size_t (n), 0.0);

    for (int i = 0; i < n; ++i)
    {
        out[size_t (i)] = sinCycles (phase) * level;
        phase += (120.0 + 3080.0 * sweep) / sr;
        sweep *= sweepFall;
        level *= levelFall;
    }

    saturate (out, 2.0);
    return out;
}
} // namespace

// ------------------------------------------------------------------------------------------------

Signal renderKick (const KickRecipe& recipe, double sr, double seconds, Random& noise)
{
    const int n = samplesFor (seconds, sr);
    // Sweep falls from 1 toward 0, gliding from startHz toward endHz; with 200 and 50 Hz it reads
    // 50 + 150·0.368 ≈ 105 Hz after one sweep time constant.
    const double sweepFall = decayPerSample (recipe.sweepMs / 1000.0, sr);
    const double bodyFall = decayPerSample (recipe.decayMs / 1000.0, sr);
    const int attack = std::max (1, samplesFor (0.0004, sr));
    double phase = 0.0, sweep = 1.0, level = 1.0;
    Signal out (size_t (n), 0.0);

    for (int i = 0; i < n; ++i)
    {
        const double rise = i < attack ? double (i) / attack : 1.0;
        // Phase is kept in cycles so sinCycles reduces it exactly even after many samples.
        out[size_t (i)] = sinCycles (phase) * level * rise;
        phase += (recipe.endHz + (recipe.startHz - recipe.endHz) * sweep) / sr;
        sweep *= sweepFall;
        level *= bodyFall;
    }

    // Saturation runs before the click and knock are added, so only the body is driven.
    saturate (out, recipe.drive);

    // The noise burst, and its draws, happen only when the click is enabled.
    if (recipe.clickLevel > 0.0)
        addInto (out, noiseBurst (n, sr, noise, Biquad::Type::bandPass, recipe.clickHz, 0.8, 0.0001, recipe.clickMs / 1000.0),
                 recipe.clickLevel);

    if (recipe.knockLevel > 0.0)
    {
        // A second, weaker mode makes the knock read as a material rather than a pitch.
        const double tau = recipe.knockMs / 1000.0;
        // The second mode sits at 2.71× the knock frequency with half its time constant and 0.4 of
        // its level.
        auto knock = struckModes (std::array<Mode, 2> { { { recipe.knockHz, tau, 1.0 }, { recipe.knockHz * 2.71, tau * 0.5, 0.4 } } },
                                  n, sr);
        normalise (knock);
        addInto (out, knock, recipe.knockLevel);
    }

    // A toneHz of 0 leaves the sound unfiltered.
    if (recipe.toneHz > 0.0)
        applyFilter (out, Biquad (Biquad::Type::lowPass, recipe.toneHz, kButterworthQ, sr));

    return out;
}

Signal renderSnare (const SnareRecipe& recipe, double sr, double seconds, Random& noise)
{
    // Ratios and relative levels of the lowest modes of a struck membrane.
    constexpr std::array<double, 5> modeRatios { 1.0, 1.593, 2.136, 2.296, 2.653 };
    constexpr std::array<double, 5> modeLevels { 1.0, 0.55, 0.35, 0.3, 0.2 };
    constexpr std::array<double, 5> modeDecayScales { 1.0, 0.8, 0.6, 0.55, 0.5 };
    constexpr double pitchDropTauSeconds = 0.006;

    const int n = samplesFor (seconds, sr);
    const int attack = std::max (1, samplesFor (0.0003, sr));
    const double dropFall = decayPerSample (pitchDropTauSeconds, sr);
    std::array<double, 5> phases {}, levels {}, falls {};

    for (size_t m = 0; m < modeRatios.size(); ++m)
    {
        levels[m] = modeLevels[m];
        // Each mode decays with headDecayMs scaled down for higher modes, so the upper modes die
        // first.
        falls[m] = decayPerSample (recipe.headDecayMs / 1000.0 * modeDecayScales[m], sr);
    }

    Signal head (size_t (n), 0.0), wires (size_t (n), 0.0);
    Biquad wireLowCut (Biquad::Type::highPass, recipe.wireLowHz, kButterworthQ, sr);
    Biquad wireHighCut (Biquad::Type::lowPass, recipe.wireHighHz, kButterworthQ, sr);
    const double wireFall = decayPerSample (recipe.wireDecayMs / 1000.0, sr);
    double drop = 1.0, wireLevel = 1.0;

    for (int i = 0; i < n; ++i)
    {
        const double rise = i < attack ? double (i) / attack : 1.0;
        // Pitch factor starts at pitchDrop and relaxes to 1 with a 6 ms time constant; with
        // pitchDrop 1.3 it is 1 + 0.3·0.368 ≈ 1.11 after 6 ms.
        const double pitch = 1.0 + (recipe.pitchDrop - 1.0) * drop;
        double x = 0.0;

        for (size_t m = 0; m < modeRatios.size(); ++m)
        {
            // Each mode is read before its phase and level advance, so the first sample uses phase
            // zero for every mode.
            x += sinCycles (phases[m]) * levels[m];
            phases[m] += recipe.headHz * modeRatios[m] * pitch / sr;
            levels[m] *= falls[m];
        }

        head[size_t (i)] = x * rise;

        // The wires slap against the bottom head: their noise is loudest at each swing of the fundamental.
        const double buzz = 1.0 - recipe.buzzDepth + recipe.buzzDepth * std::fabs (sinCycles (phases[0]));
        // A noise draw happens on every sample, so the crack burst below always starts at the same
        // point in the stream.
        wires[size_t (i)] = wireHighCut.process (wireLowCut.process (noise.bipolar())) * wireLevel * buzz * rise;

        drop *= dropFall;
        wireLevel *= wireFall;
    }

    // Both layers are brought to unit peak so headLevel and wireLevel set their balance directly.
    normalise (head);
    normalise (wires);
    Signal out (size_t (n), 0.0);
    addInto (out, head, recipe.headLevel);
    addInto (out, wires, recipe.wireLevel);

    if (recipe.crackLevel > 0.0)
        addInto (out, noiseBurst (n, sr, noise, Biquad::Type::highPass, recipe.crackHz, kButterworthQ, 0.00015, recipe.crackMs / 1000.0),
                 recipe.crackLevel);

    if (recipe.ringLevel > 0.0)
    {
        // The second ring mode is 1.52× higher with ringMs/1600 s, i.e. 62.5% of the first time
        // constant: 80 ms gives 0.08 s and 0.05 s.
        auto ring = struckModes (std::array<Mode, 2> { { { recipe.ringHz, recipe.ringMs / 1000.0, 1.0 },
                                                         { recipe.ringHz * 1.52, recipe.ringMs / 1600.0, 0.5 } } },
                                 n, sr);
        normalise (ring);
        addInto (out, ring, recipe.ringLevel);
    }

    // Drive means the same for every mix of layers only from full scale.
    normalise (out);
    saturate (out, recipe.drive);
    return out;
}

Signal renderHat (const HatRecipe& recipe, double sr, double seconds, Random& noise)
{
    constexpr int numPartials = 24;
    const int n = samplesFor (seconds, sr);
    // Seeded from the recipe, so the cluster tuning and partial layout repeat for a recipe
    // whatever noise generator is passed.
    Random design (recipe.designSeed);

    std::vector<SquareOscillator> squares;

    for (auto ratio : kMetalClusterRatios)
    {
        // Each square is detuned by up to ±0.5% and given a random start phase; the draw order hz
        // then phase per square fixes the layout.
        const double hz = recipe.clusterHz * ratio * design.between (0.995, 1.005);
        const double phase = design.unit();
        squares.emplace_back (hz, phase, sr);
    }

    std::vector<DampedPartial> partials;

    for (int p = 0; p < numPartials; ++p)
    {
        const double hz = design.betweenLog (recipe.partialLowHz, recipe.partialHighHz);
        const double tau = recipe.partialTauMs / 1000.0 * design.between (0.6, 1.4);
        const double level = design.between (0.4, 1.0);
        const double phase = design.unit();
        partials.emplace_back (hz, tau, level, phase, sr);
    }

    // 1/√24 ≈ 0.204 scales the summed partials before partialLevel is applied.
    const double partialScale = 1.0 / std::sqrt (double (numPartials));
    Biquad resonance (Biquad::Type::bandPass, recipe.bandHz, recipe.bandQ, sr);
    // A gentle slope keeps a little of the low "chick" that makes a hat sound struck rather than hissed.
    Biquad lowCut (Biquad::Type::highPass, recipe.highPassHz, kButterworthQ, sr);
    // A lowPassHz of 0 means no chosen cut and puts it at 0.45 of the rate, 21600 Hz at 48 kHz.
    Biquad highCut (Biquad::Type::lowPass, recipe.lowPassHz > 0.0 ? recipe.lowPassHz : 0.45 * sr, kButterworthQ, sr);
    const double fall = decayPerSample (recipe.decayMs / 1000.0, sr);
    const int attack = std::max (1, samplesFor (recipe.attackMs / 1000.0, sr));
    double level = 1.0;
    Signal out (size_t (n), 0.0);

    for (int i = 0; i < n; ++i)
    {
        std::array<double, 6> s {};

        for (size_t k = 0; k < s.size(); ++k)
            s[k] = squares[k].next();

        const double cluster = (s[0] + s[1] + s[2] + s[3] + s[4] + s[5]) / 6.0;
        // Pairwise products of the squares give sum and difference tones on top of the plain
        // cluster.
        const double ringMod = (s[0] * s[1] + s[2] * s[3] + s[4] * s[5]) / 3.0;
        double modes = 0.0;

        for (auto& partial : partials)
            modes += partial.next();

        const double source = recipe.clusterLevel * cluster + recipe.ringModLevel * ringMod
                              + recipe.partialLevel * modes * partialScale + recipe.noiseLevel * noise.bipolar();
        // Half the dry source plus twice its band-passed copy emphasises the hat's resonance
        // without removing the rest.
        const double shaped = 0.5 * source + 2.0 * resonance.process (source);
        const double rise = i < attack ? double (i) / attack : 1.0;
        out[size_t (i)] = highCut.process (lowCut.process (shaped)) * rise * level;
        level *= fall;
    }

    // The hat is normalised only when a tick is added, so tickLevel is relative to its peak;
    // otherwise the level is left to finishSound.
    if (recipe.tickLevel > 0.0)
    {
        normalise (out);
        addInto (out, noiseBurst (n, sr, noise, Biquad::Type::highPass, 7000.0, kButterworthQ, 0.0001, 0.002), recipe.tickLevel);
    }

    return out;
}

Signal renderCymbal (const CymbalRecipe& recipe, double sr, double seconds, Random& noise)
{
    // Modes start together but reach full level after one of these onset times (fractions of
    // bloomMs): the energy of a struck plate spreads into its higher modes over time.
    constexpr std::array<double, 4> bloomFractions { 0.03, 0.2, 0.5, 1.0 };
    constexpr std::array<double, 5> bellRatios { 1.0, 1.523, 2.031, 2.612, 3.297 };
    constexpr std::array<double, 5> bellLevels { 1.0, 0.7, 0.5, 0.4, 0.3 };

    const int n = samplesFor (seconds, sr);
    Random design (recipe.designSeed);
    std::array<Signal, bloomFractions.size()> groups;

    for (auto& group : groups)
        group.assign (size_t (n), 0.0);

    // Natural log of the partial range, so exp(position·logSpan) spaces partials logarithmically.
    const double logSpan = logDet (recipe.partialHighHz / recipe.partialLowHz);

    for (int p = 0; p < recipe.partialCount; ++p)
    {
        // Skewed upwards: a plate has ever more modes per octave as frequency rises.
        const double position = powDet (design.unit(), 0.75);
        // With 300–12000 Hz and position 0.5 this gives 300·√40 ≈ 1897 Hz.
        const double hz = recipe.partialLowHz * expDet (position * logSpan);
        // At focusHz the denominator is 2, leaving the random level; at a quarter of focus it is 8
        // + 0.38, a factor 0.24, while at four times focus it is 0.125 + 2.64, a factor 0.72.
        const double level = design.between (0.35, 1.0) * 2.0
                             / (powDet (recipe.focusHz / hz, 1.5) + powDet (hz / recipe.focusHz, 0.7));
        // Scaled by (2000/hz)^decaySlope with ±30% jitter, then clamped between 0.05 s and three
        // times decaySeconds.
        const double tau = std::fmin (3.0 * recipe.decaySeconds,
                                      std::fmax (0.05, recipe.decaySeconds * powDet (2000.0 / hz, recipe.decaySlope)
                                                           * design.between (0.7, 1.3)));
        // Higher modes tend to bloom later, with enough randomness to keep the swell uneven.
        const double bloomPick = std::fmin (0.999, 0.6 * position + 0.4 * design.unit());
        // Index is floor(bloomPick·4); a pick of 0.6 lands in group 2.
        auto& group = groups[size_t (bloomPick * double (bloomFractions.size()))];
        // The start phase comes from the noise generator, so the two channels of a stereo pair
        // differ in mode phases.
        DampedPartial partial (hz, tau, level, noise.unit(), sr);

        for (auto& x : group)
            x += partial.next();
    }

    Signal modes (size_t (n), 0.0);

    for (size_t g = 0; g < groups.size(); ++g)
    {
        // The group's gain 1 − remaining rises from 0 toward 1 with time constant bloomMs times
        // its fraction, at least 0.5 ms; bloomMs 200 gives group 1 a 40 ms onset.
        const double onsetFall = decayPerSample (std::fmax (0.0005, recipe.bloomMs / 1000.0 * bloomFractions[g]), sr);
        double remaining = 1.0;

        for (int i = 0; i < n; ++i)
        {
            modes[size_t (i)] += groups[g][size_t (i)] * (1.0 - remaining);
            remaining *= onsetFall;
        }
    }

    // Normalising before saturation makes trash act from the same full-scale level whatever the
    // mode count.
    normalise (modes);
    saturate (modes, recipe.trash);

    if (recipe.bellLevel > 0.0)
    {
        Signal bell (size_t (n), 0.0);

        for (size_t b = 0; b < bellRatios.size(); ++b)
        {
            // Bell modes start at phase 0 and decay with 1.5·decaySeconds divided by one more than
            // their index: 1.5× for the lowest, 0.3× for the fifth.
            DampedPartial partial (recipe.bellHz * bellRatios[b], 1.5 * recipe.decaySeconds / (1.0 + double (b)), bellLevels[b],
                                   0.0, sr);

            for (auto& x : bell)
                x += partial.next();
        }

        normalise (bell);
        addInto (modes, bell, recipe.bellLevel);
    }

    // Two identical high-passes in series give a steeper low cut than one.
    Biquad washLowCut1 (Biquad::Type::highPass, recipe.washLowHz, kButterworthQ, sr);
    Biquad washLowCut2 (Biquad::Type::highPass, recipe.washLowHz, kButterworthQ, sr);
    Biquad washHighCut (Biquad::Type::lowPass, recipe.washHighHz, kButterworthQ, sr);
    const double washFall = decayPerSample (recipe.washDecaySeconds, sr);
    const int washAttack = std::max (1, samplesFor (0.002, sr));
    double washLevel = 1.0;
    Signal wash (size_t (n), 0.0);

    for (int i = 0; i < n; ++i)
    {
        const double rise = i < washAttack ? double (i) / washAttack : 1.0;
        wash[size_t (i)] = washHighCut.process (washLowCut2.process (washLowCut1.process (noise.bipolar()))) * washLevel * rise;
        washLevel *= washFall;
    }

    normalise (wash);
    addInto (modes, wash, recipe.washLevel);

    if (recipe.stickLevel > 0.0)
        addInto (modes, noiseBurst (n, sr, noise, Biquad::Type::highPass, 1500.0, kButterworthQ, 0.0001, 0.004), recipe.stickLevel);

    // The swell multiplies the whole mix, stick included, by a rising gain, so its first sample is
    // zero.
    if (recipe.swellMs > 0.0)
    {
        const double swellFall = decayPerSample (recipe.swellMs / 1000.0, sr);
        double remaining = 1.0;

        for (auto& x : modes)
        {
            x *= 1.0 - remaining;
            remaining *= swellFall;
        }
    }

    return modes;
}

Signal renderMisc (MiscKind kind, double sr, double seconds, Random& noise)
{
    const int n = samplesFor (seconds, sr);

    switch (kind)
    {
        case MiscKind::rimClick:   return renderRimClick (n, sr, noise);
        case MiscKind::clap:       return renderClap (n, sr, noise);
        case MiscKind::cowbell:    return renderCowbell (n, sr, noise);
        case MiscKind::woodBlock:  return renderWoodBlock (n, sr, noise);
        case MiscKind::shaker:     return renderShaker (n, sr, noise);
        case MiscKind::tambourine: return renderTambourine (n, sr, noise);
        case MiscKind::zap:        return renderZap (n, sr, noise);
    }

    // Reached only for a value outside the listed kinds, giving silence of the requested length.
    return Signal (size_t (n), 0.0);
}

void finishSound (std::vector<Signal>& channels, double sampleRate, double peakDb, double fadeSeconds)
{
    constexpr double subsonicHz = 18.0;

    for (auto& channel : channels)
    {
        // A new filter per channel, so no filter state carries from one channel into the next.
        applyFilter (channel, Biquad (Biquad::Type::highPass, subsonicHz, kButterworthQ, sampleRate));

        // Raised-cosine fade whose last sample is exactly zero: the sample ends without a click.
        const int fade = std::min (int (channel.size()), std::max (2, samplesFor (fadeSeconds, sampleRate)));
        const size_t fadeStart = channel.size() - size_t (fade);

        for (int k = 0; k < fade; ++k)
            channel[fadeStart + size_t (k)] *= 0.5 + 0.5 * cosCycles (0.5 * double (k) / double (fade - 1));
    }

    // What DC the high-pass leaves (a kick's first half-wave) comes out under a window that is zero
    // at both ends, so the start and the faded end stay untouched.
    for (auto& channel : channels)
    {
        const size_t n = channel.size();
        double sum = 0.0, windowSum = 0.0;
        Signal window (n, 0.0);

        for (size_t i = 0; i < n; ++i)
        {
            // Hann window: zero at the first and last sample and 1 in the middle.
            window[i] = 0.5 - 0.5 * cosCycles (double (i) / double (n - 1));
            sum += channel[i];
            windowSum += window[i];
        }

        for (size_t i = 0; i < n; ++i)
            channel[i] -= sum / windowSum * window[i];
    }

    // One peak across all channels and one gain for all, so the balance between channels is kept.
    double peak = 0.0;

    for (const auto& channel : channels)
        peak = std::fmax (peak, peakOf (channel));

    // A silent set is left as is rather than dividing by a zero peak.
    if (peak <= 0.0)
        return;

    // Gain that brings the loudest sample to peakDb; −1 dB gives a target of about 0.891.
    const double gain = dbToGain (peakDb) / peak;

    for (auto& channel : channels)
        for (auto& x : channel)
            x *= gain;
}
} // namespace ResourceSynth
