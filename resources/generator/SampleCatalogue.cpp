/*
 * Describes every compiled-in sample as a row of synthesis parameters and renders each into WAV
 * bytes, plus one plain-text note. makeResources turns each table row into an AudioSpec that pairs
 * a length, peak level, fade and format with a renderer from the drum synthesis code. renderAudio
 * runs that renderer once per channel, each channel with its own noise generator seeded from the
 * sample's name, then hands the channels to finishSound and encodeWav. The order in which
 * makeResources walks the tables becomes each resource's index in the generated table. Because
 * seeds come from names, reordering tables does not change any sample's noise.
 */
#include "SampleCatalogue.h"

#include "DrumSounds.h"
#include "WavEncoder.h"

#include <functional>

namespace ResourceSynth
{
namespace
{
// The fields are sample rate, bit depth, and a flag that is set only in the kExtensible formats.
constexpr WavFormat kPcm16 { 44100, 16, false };
constexpr WavFormat kPcm24 { 44100, 24, false };
constexpr WavFormat kExtensible24 { 44100, 24, true };
constexpr WavFormat kPcm16At48k { 48000, 16, false };
constexpr WavFormat kExtensible24At48k { 48000, 24, true };

// Cymbals are always rendered with kMono, while the other tables give a channel count per row.
constexpr int kMono = 1;
constexpr int kStereo = 2;

// Most one-shots are this long; the kick's thump only ever plays the first 71 ms.
constexpr double kTransientSeconds = 0.150;

// These fade lengths are handed to finishSound: short for transients, longer for sources cut into
// grains, and longest for cymbal washes.
constexpr double kTransientFadeSeconds = 0.015;
constexpr double kHatFadeSeconds = 0.040;
constexpr double kTextureSourceFadeSeconds = 0.080;
constexpr double kCymbalFadeSeconds = 0.300;

using Renderer = std::function<Signal (double sampleRate, double seconds, Random& noise)>;

// Holds everything renderAudio needs for one sample. The tables differ in which of these fields
// they store per row and which ones makeResources fills in.
struct AudioSpec
{
    const char* name;
    WavFormat format;
    int numChannels;
    // Length passed to the renderer together with the sample rate.
    double seconds;
    // The peak level in dB and the fade length are both passed to finishSound after rendering.
    double peakDb;
    double fadeSeconds;
    // Called once per channel, each time with that channel's own Random.
    Renderer render;
};

/** FNV-1a of the name: each sample's noise depends on its name only, not on its place in the table. */
std::uint32_t seedFromName (const char* name)
{
    // FNV-1a 32-bit offset basis. Each byte is XORed in and then multiplied by the FNV prime, and
    // the product wraps modulo 2^32.
    std::uint32_t hash = 2166136261u;

    for (const char* c = name; *c != 0; ++c)
        hash = (hash ^ std::uint32_t (static_cast<unsigned char> (*c))) * 16777619u;

    return hash;
}

NamedResource renderAudio (const AudioSpec& sound)
{
    const double sampleRate = sound.format.sampleRate;
    std::vector<Signal> channels;

    for (int c = 0; c < sound.numChannels; ++c)
    {
        // The 32-bit name hash is shifted up 8 bits in a 64-bit value and the channel index fills
        // the low bits. So the two channels of a stereo sample get different noise, and no bit of
        // the hash is lost.
        Random noise ((std::uint64_t (seedFromName (sound.name)) << 8) + std::uint64_t (c));
        // Every channel is rendered from the same recipe and length, so only the noise differs
        // between channels.
        channels.push_back (sound.render (sampleRate, sound.seconds, noise));
    }

    // All channels are passed to finishSound together, with this sample's peak and fade.
    finishSound (channels, sampleRate, sound.peakDb, sound.fadeSeconds);
    // isAudio is true here. Only the text note is stored with false.
    return { sound.name, encodeWav (channels, sound.format), true };
}

// ------------------------------------------------------------------------------------------------
// Cymbals: long washes, and the sources of the cymbal's grain texture. The "_stretched" ones are
// longer, swell in softly and decay slowly, as a time-stretched hit would.

struct CymbalEntry
{
    const char* name;
    WavFormat format;
    // Rendered length: 1.6 to 3.2 s in the table, far longer than the 0.150 s transients.
    double seconds;
    CymbalRecipe recipe;
};

// Only the _stretched rows have a nonzero swellMs (30 to 50), which gives the soft swell described
// above. The plain hits have 0 there.
const CymbalEntry kCymbals[] = {
    //                                                                modes lowHz highHz focusHz decay slope bloomMs wash lowHz highHz decay stick trash bell bellHz swellMs seed
    { "cymbalthump_cymbal_11_wav", kExtensible24, 2.5, { 180, 350, 16000, 4500, 1.0, 0.45, 120, 0.70, 3500, 14000, 0.8, 0.5, 1.0, 0.0, 0, 0, 101 } },          // crash
    { "cymbalthump_cymbal1_stretched_wav", kPcm16, 3.0, { 180, 320, 15500, 4000, 1.6, 0.40, 250, 0.60, 3000, 13000, 1.3, 0.1, 1.0, 0.0, 0, 40, 102 } },    // soft crash
    { "cymbalthump_cymbal2_stretched_wav", kPcm16, 3.2, { 200, 380, 16000, 5000, 1.8, 0.40, 220, 0.65, 3800, 14500, 1.5, 0.1, 1.2, 0.1, 640, 30, 103 } },  // bright crash
    { "cymbalthump_cymbal3_stretched_wav", kPcm16, 3.0, { 160, 250, 11000, 2800, 2.0, 0.35, 300, 0.50, 2500, 9000, 1.6, 0.05, 1.0, 0.0, 0, 50, 104 } },    // dark
    { "cymbalthump_cymbal4_stretched_wav", kPcm16, 2.8, { 150, 400, 14000, 4200, 1.8, 0.50, 150, 0.40, 4500, 12000, 1.2, 0.1, 1.0, 0.25, 720, 30, 105 } }, // ride wash
    { "cymbalthump_cymbal5_stretched_wav", kPcm16, 2.8, { 180, 300, 13000, 3200, 1.3, 0.45, 180, 0.55, 3000, 12000, 1.0, 0.1, 3.0, 0.0, 0, 35, 106 } },   // china
    { "cymbalthump_cymbal6_wav", kPcm16, 2.4, { 120, 450, 15000, 4500, 1.2, 0.55, 60, 0.30, 5000, 13000, 0.6, 0.7, 1.0, 0.4, 780, 0, 107 } },              // ride
    { "cymbalthump_cymbal7_stretched_wav", kPcm16, 3.0, { 200, 500, 17500, 7000, 1.7, 0.40, 200, 0.85, 5500, 16500, 1.6, 0.1, 1.0, 0.0, 0, 40, 108 } },   // sizzle
    { "cymbalthump_cymbal8_wav", kExtensible24, 1.6, { 160, 500, 17000, 6000, 0.45, 0.50, 50, 0.60, 4000, 15000, 0.35, 0.7, 1.0, 0.0, 0, 0, 109 } },       // splash
    { "cymbalthump_cymbal9_wav", kPcm16, 2.2, { 160, 280, 12500, 3000, 0.9, 0.45, 80, 0.55, 2800, 11000, 0.7, 0.6, 3.5, 0.0, 0, 0, 110 } },                // china hit
    { "cymbalthump_cymbal10_wav", kPcm16, 2.4, { 140, 380, 15000, 4000, 1.1, 0.45, 90, 0.45, 4000, 13500, 0.8, 0.6, 1.2, 0.5, 560, 0, 111 } },             // crash-ride
};

// ------------------------------------------------------------------------------------------------
// Hi-hats. The hihatthump and QV sets are grain sources, so they ring long enough to be cut
// into many grains; hihat_1 … hihat_5 are short ticks for the kick's thump chooser.

struct HatEntry
{
    const char* name;
    WavFormat format;
    int numChannels;
    double seconds;
    // Fade handed to finishSound. Each row below picks kHatFadeSeconds, kTextureSourceFadeSeconds
    // or kTransientFadeSeconds.
    double fadeSeconds;
    HatRecipe recipe;
};

// QV_Hat4 and QV_Hat36 are short stereo hats with the 40 ms hat fade. QV_Hat6 and QV_Hat45 ring
// about a second and fade like the other grain sources.
const HatEntry kOpenHats[] = {
    //                                                    clusterHz lvl ringMod partials lowHz highHz tauMs noise bandHz Q hpHz lpHz atkMs decayMs tick seed
    { "QV_Hat4_wav", kExtensible24At48k, kStereo, 0.45, kHatFadeSeconds, { 225, 0.9, 0.5, 0.7, 5500, 16500, 150, 0.5, 9200, 1.2, 6500, 0, 0.2, 120, 0.4, 21 } },
    { "QV_Hat6_wav", kPcm16, kMono, 1.2, kTextureSourceFadeSeconds, { 200, 1.0, 0.6, 0.7, 4500, 15000, 500, 0.5, 8000, 1.0, 5500, 0, 0.3, 550, 0.2, 22 } },
    { "QV_Hat36_wav", kPcm16At48k, kStereo, 0.5, kHatFadeSeconds, { 190, 1.0, 0.7, 0.5, 4000, 13000, 120, 0.4, 7200, 1.5, 5000, 14000, 1.5, 90, 0.1, 23 } },
    { "QV_Hat45_wav", kPcm24, kMono, 0.9, kTextureSourceFadeSeconds, { 210, 1.0, 0.5, 0.7, 5000, 16000, 300, 0.5, 8500, 1.1, 6000, 0, 0.3, 320, 0.25, 24 } },
};

// Each is 0.8 to 1.0 s long with the texture-source fade, and hat7 is the only stereo one.
const HatEntry kHatSources[] = {
    { "hihatthump_hat1_wav", kPcm16, kMono, 0.9, kTextureSourceFadeSeconds, { 205, 1.0, 0.5, 0.6, 5000, 15000, 300, 0.35, 8000, 1.2, 5500, 0, 0.3, 350, 0.3, 11 } },
    { "hihatthump_hat2_wav", kPcm16, kMono, 0.8, kTextureSourceFadeSeconds, { 240, 0.8, 0.3, 0.8, 6500, 17500, 250, 0.6, 10500, 1.0, 7000, 0, 0.3, 300, 0.2, 12 } },
    { "hihatthump_hat3_wav", kPcm16, kMono, 1.0, kTextureSourceFadeSeconds, { 215, 1.0, 0.6, 0.7, 4500, 16000, 350, 0.45, 8800, 1.1, 6000, 0, 0.2, 400, 0.25, 13 } },
    { "hihatthump_hat4_wav", kPcm16, kMono, 0.9, kTextureSourceFadeSeconds, { 170, 1.0, 0.9, 0.5, 3500, 12000, 300, 0.3, 6500, 1.4, 4200, 13000, 0.3, 380, 0.2, 14 } },
    { "hihatthump_hat5_wav", kExtensible24, kMono, 0.8, kTextureSourceFadeSeconds, { 230, 0.5, 0.2, 0.4, 6000, 16000, 200, 1.0, 9500, 0.8, 6500, 0, 0.5, 320, 0.15, 15 } },
    // hat6 and hat7 are high-passed again at 1500 Hz when made into a texture, so they start out darker.
    { "hihatthump_hat6_wav", kPcm16, kMono, 1.0, kTextureSourceFadeSeconds, { 150, 1.0, 1.0, 0.6, 2500, 11000, 350, 0.3, 5200, 1.2, 2800, 12000, 0.3, 420, 0.2, 16 } },
    { "hihatthump_hat7_wav", kPcm16, kStereo, 1.0, kTextureSourceFadeSeconds, { 180, 1.0, 0.7, 0.8, 3000, 14000, 450, 0.4, 6200, 1.0, 3200, 0, 0.3, 480, 0.3, 17 } },
};

// Each is 0.15 to 0.30 s long with the 15 ms transient fade, and hihat_4 alone is stereo.
const HatEntry kHatTicks[] = {
    { "hihat_1_wav", kPcm16, kMono, 0.20, kTransientFadeSeconds, { 215, 1.0, 0.5, 0.7, 5000, 16000, 80, 0.5, 8800, 1.2, 6500, 0, 0.1, 45, 0.5, 31 } },
    { "hihat_2_wav", kPcm16, kMono, 0.15, kTransientFadeSeconds, { 240, 0.8, 0.3, 0.8, 6500, 17500, 60, 0.7, 10500, 1.0, 7500, 0, 0.1, 35, 0.6, 32 } },
    { "hihat_3_wav", kPcm24, kMono, 0.25, kTransientFadeSeconds, { 180, 1.0, 0.8, 0.6, 4000, 13000, 100, 0.4, 7000, 1.3, 5000, 0, 0.2, 70, 0.3, 33 } },
    { "hihat_4_wav", kPcm16, kStereo, 0.30, kTransientFadeSeconds, { 200, 0.6, 0.3, 0.5, 5000, 15000, 120, 1.0, 9000, 0.9, 6000, 0, 0.3, 90, 0.2, 34 } },
    { "hihat_5_wav", kPcm16, kMono, 0.20, kTransientFadeSeconds, { 160, 1.0, 1.0, 0.6, 3500, 12000, 90, 0.4, 6000, 1.4, 4500, 14000, 0.2, 60, 0.3, 35 } },
};

// ------------------------------------------------------------------------------------------------
// Kicks: the beater click and first thump that the kick plays under its synthesised body.

struct KickEntry
{
    const char* name;
    WavFormat format;
    int numChannels;
    // There is no length field, because makeResources renders every kick for kTransientSeconds.
    KickRecipe recipe;
};

// kick_11 and kick_21 are the only stereo kicks, and their two channels get different noise seeds.
const KickEntry kKicks[] = {
    // name, format, channels, { startHz, endHz, sweepMs, decayMs, click, clickHz, clickMs, knock, knockHz, knockMs, drive, toneHz }
    { "kick_1_wav", kPcm16, kMono,         { 170, 52, 22, 60, 0.53, 3000, 1.5, 0, 0, 1, 1, 0 } },            // round
    { "kick_2_wav", kPcm16, kMono,         { 190, 55, 15, 45, 1.35, 4500, 1, 0.26, 3200, 2, 1, 0 } },        // clicky
    { "kick_3_wav", kPcm16, kMono,         { 140, 50, 30, 70, 0.23, 1500, 2.5, 0.39, 600, 6, 1, 1800 } },    // felt beater
    { "kick_4_wav", kPcm24, kMono,         { 220, 55, 12, 55, 0.75, 3500, 1.2, 0, 0, 1, 2.5, 0 } },          // punchy
    { "kick_5_wav", kPcm16, kMono,         { 160, 58, 20, 45, 0.38, 2500, 1, 0.91, 720, 9, 1.2, 0 } },       // woody
    { "kick_6_wav", kPcm16, kMono,         { 120, 42, 35, 90, 0.3, 2500, 1.5, 0, 0, 1, 1, 3000 } },          // deep
    { "kick_7_wav", kPcm16, kMono,         { 200, 65, 10, 28, 0.75, 4000, 0.8, 0.2, 1800, 2, 1.5, 0 } },     // tight
    { "kick_8_wav", kExtensible24, kMono,  { 185, 56, 16, 50, 1.5, 6000, 0.7, 0.65, 2600, 1.5, 1.3, 0 } },   // plastic beater
    { "kick_9_wav", kPcm16, kMono,         { 150, 48, 40, 85, 0.38, 2200, 2, 0.26, 380, 12, 1, 0 } },        // boomy
    { "kick_10_wav", kPcm16, kMono,        { 110, 46, 45, 100, 0.15, 3000, 1, 0, 0, 1, 1, 0 } },             // long sub
    { "kick_11_wav", kPcm16, kStereo,      { 260, 58, 14, 55, 0.9, 5000, 2.5, 0, 0, 1, 2.2, 0 } },           // noisy attack
    { "kick_12_wav", kPcm16, kMono,        { 130, 50, 25, 35, 0.3, 1200, 3, 0.52, 260, 10, 1, 1200 } },      // damped thud
    { "kick_13_wav", kPcm24, kMono,        { 175, 60, 18, 40, 0.45, 3000, 1, 1.17, 420, 7, 1, 0 } },         // knock
    { "kick_14_wav", kPcm16, kMono,        { 240, 62, 9, 40, 1.5, 3800, 1.8, 0.39, 2100, 1.5, 1.8, 0 } },    // snappy
    { "kick_15_wav", kPcm16, kMono,        { 200, 54, 18, 60, 0.6, 3000, 1.2, 0, 0, 1, 4.5, 0 } },           // driven
    { "kick_16_wav", kPcm16, kMono,        { 180, 54, 16, 55, 0.82, 3400, 1.3, 0.33, 1100, 3, 1.6, 0 } },    // all-round punch
    { "kick_17_wav", kExtensible24, kMono, { 190, 57, 15, 50, 0.6, 7000, 0.6, 0.78, 3900, 4, 1.2, 0 } },     // metal beater
    { "kick_18_wav", kPcm16, kMono,        { 160, 52, 22, 55, 0.6, 2000, 1.5, 0.26, 900, 4, 2, 2500 } },     // dark
    { "kick_19_wav", kPcm16, kMono,        { 145, 55, 28, 65, 0.15, 1000, 3, 0.65, 330, 14, 1, 2200 } },     // soft mallet
    { "kick_20_wav", kPcm16, kMono,        { 260, 90, 14, 45, 0.68, 3500, 1, 0.26, 1400, 2.5, 1.3, 0 } },    // high tuned
    { "kick_21_wav", kPcm24, kStereo,      { 155, 62, 25, 70, 0.68, 2800, 2.2, 0.58, 520, 18, 1.1, 6000 } }, // acoustic shell
    { "kick_22_wav", kPcm16, kMono,        { 280, 52, 10, 45, 1.05, 4200, 1.2, 0, 0, 1, 3.5, 0 } },          // hard
};

// ------------------------------------------------------------------------------------------------
// Other percussion for the thump chooser.

struct MiscEntry
{
    const char* name;
    WavFormat format;
    int numChannels;
    double seconds;
    // Selects the sound in renderMisc, since no recipe numbers are stored for these.
    MiscKind kind;
};

// The clap, cowbell and tambourine run a little past kTransientSeconds (0.20 or 0.25 s). The rest
// use kTransientSeconds itself.
const MiscEntry kMisc[] = {
    { "misc_1_wav", kPcm16, kMono, kTransientSeconds, MiscKind::rimClick },
    { "misc_2_wav", kPcm16, kStereo, 0.20, MiscKind::clap },
    { "misc_3_wav", kPcm16, kMono, 0.25, MiscKind::cowbell },
    { "misc_4_wav", kPcm24, kMono, kTransientSeconds, MiscKind::woodBlock },
    { "misc_5_wav", kPcm16, kStereo, kTransientSeconds, MiscKind::shaker },
    { "misc_6_wav", kExtensible24, kMono, 0.25, MiscKind::tambourine },
    { "misc_7_wav", kPcm16, kMono, kTransientSeconds, MiscKind::zap },
};

// ------------------------------------------------------------------------------------------------
// Snares: short hits for the thump chooser, and longer ringing ones as grain sources.

struct SnareEntry
{
    const char* name;
    WavFormat format;
    int numChannels;
    // This length also decides the fade: makeResources treats any snare longer than
    // kTransientSeconds as a grain source.
    double seconds;
    SnareRecipe recipe;
};

// Every hit uses kTransientSeconds, so all of them get the 15 ms transient fade.
const SnareEntry kSnareHits[] = {
    //                                                  headHz decayMs drop head wires wireMs lowHz highHz buzz crack crackHz crackMs ring ringHz ringMs drive
    { "snare_1_wav", kPcm16, kMono, kTransientSeconds, { 195, 35, 1.4, 0.8, 0.9, 55, 1800, 9000, 0.5, 0.5, 3000, 2.5, 0.0, 0, 1, 1.2 } },   // classic
    { "snare_2_wav", kPcm16, kMono, kTransientSeconds, { 240, 22, 1.3, 0.6, 1.0, 35, 2500, 9500, 0.4, 0.7, 4000, 1.8, 0.2, 920, 20, 1.5 } }, // tight
    { "snare_3_wav", kPcm16, kMono, kTransientSeconds, { 165, 50, 1.6, 1.0, 0.8, 70, 1200, 7000, 0.6, 0.4, 2500, 3.0, 0.0, 0, 1, 1.4 } },   // fat
    { "snare_4_wav", kPcm24, kMono, kTransientSeconds, { 330, 28, 1.2, 0.6, 0.9, 45, 3000, 12000, 0.4, 0.8, 5000, 1.5, 0.35, 1450, 25, 1.0 } }, // piccolo
    { "snare_5_wav", kPcm16, kStereo, kTransientSeconds, { 210, 30, 1.3, 0.7, 0.7, 45, 2000, 10000, 0.5, 1.0, 2800, 1.2, 0.8, 1030, 30, 1.8 } }, // rim shot
    { "snare_6_wav", kPcm16, kMono, kTransientSeconds, { 200, 25, 1.1, 0.3, 1.0, 60, 2500, 8000, 0.2, 0.2, 5000, 4.0, 0.0, 0, 1, 1.0 } },   // brushed
    { "snare_7_wav", kPcm16, kMono, kTransientSeconds, { 185, 45, 1.5, 0.9, 0.8, 60, 1500, 14000, 0.0, 0.3, 6000, 1.5, 0.0, 0, 1, 1.0 } },  // electronic
    { "snare_8_wav", kExtensible24, kMono, kTransientSeconds, { 215, 30, 1.6, 0.7, 1.1, 50, 900, 12000, 0.2, 0.5, 5000, 1.5, 0.0, 0, 1, 2.0 } }, // noisy
    { "snare_9_wav", kPcm16, kMono, kTransientSeconds, { 230, 20, 1.3, 0.5, 0.6, 30, 2200, 10000, 0.5, 1.1, 2500, 2.0, 0.3, 780, 12, 1.3 } },  // dry crack
    { "snare_10_wav", kPcm16, kMono, kTransientSeconds, { 150, 60, 1.8, 1.0, 0.7, 65, 1000, 6000, 0.6, 0.3, 2000, 3.5, 0.0, 0, 1, 1.6 } },  // deep
    { "snare_11_wav", kPcm16, kMono, kTransientSeconds, { 205, 35, 1.5, 0.8, 1.0, 55, 1500, 9000, 0.5, 0.6, 3000, 2.0, 0.2, 1200, 15, 3.5 } }, // dirty
};

// Every length here, 0.55 to 0.75 s, exceeds kTransientSeconds, so these get the 80 ms
// texture-source fade.
const SnareEntry kSnareSources[] = {
    { "snarethump_snare1_wav", kPcm16, kMono, 0.65, { 200, 90, 1.3, 0.7, 1.0, 180, 1500, 11000, 0.5, 0.4, 3000, 3.0, 0.0, 0, 1, 1.2 } },
    { "snarethump_snare2_wav", kPcm16, kMono, 0.55, { 245, 60, 1.2, 0.5, 1.0, 140, 2500, 13000, 0.45, 0.5, 4500, 2.0, 0.15, 950, 40, 1.2 } },
    { "snarethump_snare3_wav", kPcm16, kMono, 0.75, { 170, 120, 1.5, 0.9, 1.0, 250, 1000, 8000, 0.65, 0.3, 2500, 4.0, 0.0, 0, 1, 1.4 } },
    { "snarethump_snare4_wav", kPcm24, kMono, 0.55, { 320, 70, 1.2, 0.5, 1.0, 160, 3000, 14000, 0.4, 0.6, 5000, 2.0, 0.3, 1500, 60, 1.0 } },
    { "snarethump_snare5_wav", kPcm16, kMono, 0.70, { 210, 110, 1.3, 0.8, 0.9, 200, 1800, 10000, 0.5, 0.5, 3000, 2.5, 0.5, 1080, 120, 1.3 } },
    { "snarethump_snare6_wav", kPcm16, kStereo, 0.75, { 190, 60, 1.1, 0.3, 1.0, 300, 2000, 9000, 0.25, 0.2, 6000, 5.0, 0.0, 0, 1, 1.0 } },
    { "snarethump_snare7_wav", kExtensible24, kMono, 0.70, { 215, 100, 1.4, 0.8, 1.0, 220, 1400, 10000, 0.55, 0.5, 3000, 2.5, 0.2, 1250, 50, 3.0 } },
};

// Stored as the resource files_txt, which explains the naming prefixes used in the tables above.
const char kNamingNote[] =
    "Compiled-in samples of Pulsor2, all synthesised by its resource generator at build time.\n"
    "\n"
    "Every audio resource name ends in _wav.\n"
    "hihatthump_, snarethump_ and cymbalthump_ mark sources for the hi-hat, snare and cymbal\n"
    "sample choosers, which show the part after that prefix.\n"
    "_stretched marks a sample stored time-stretched; choosers hide that word.\n"
    "hihat_, kick_, misc_ and snare_ samples are short transients for the kick's thump.\n"
    "QV_Hat samples are further hi-hat sources.\n";

// ------------------------------------------------------------------------------------------------

template <typename Entry, typename MakeSpec>
void appendAll (std::vector<NamedResource>& out, const Entry& entries, MakeSpec makeSpec)
{
    // Entry binds to a whole array, so its rows are rendered and appended in table order.
    for (const auto& entry : entries)
        out.push_back (renderAudio (makeSpec (entry)));
}
} // namespace

std::vector<NamedResource> makeResources()
{
    // Peak levels in dB for finishSound, one per instrument family, with cymbals set lowest at −3
    // dB.
    constexpr double kKickPeakDb = -1.0;
    constexpr double kSnarePeakDb = -1.5;
    constexpr double kMiscPeakDb = -1.5;
    constexpr double kHatPeakDb = -2.0;
    constexpr double kCymbalPeakDb = -3.0;

    std::vector<NamedResource> resources;

    appendAll (resources, kCymbals, [&] (const CymbalEntry& e) {
        // The renderer lambda captures the table row by reference. The row lives in a
        // namespace-scope array, and renderAudio uses the AudioSpec at once, so the reference
        // stays valid.
        return AudioSpec { e.name, e.format, kMono, e.seconds, kCymbalPeakDb, kCymbalFadeSeconds,
                           [&e] (double sr, double s, Random& noise) { return renderCymbal (e.recipe, sr, s, noise); } };
    });

    // One spec builder serves all three hat tables, and each row supplies its own channel count,
    // length and fade.
    const auto hatSpec = [&] (const HatEntry& e) {
        return AudioSpec { e.name, e.format, e.numChannels, e.seconds, kHatPeakDb, e.fadeSeconds,
                           [&e] (double sr, double s, Random& noise) { return renderHat (e.recipe, sr, s, noise); } };
    };

    // The push order sets each resource's index, and so its data symbol and its place in the
    // generated name list: cymbals, open hats, the note, hat sources, ticks, kicks, misc, snare
    // hits, then snare sources.
    appendAll (resources, kOpenHats, hatSpec);
    // sizeof counts the terminating null, so subtracting 1 stores the text without it. isAudio
    // false makes the dump look for "_txt" and name the file files.txt.
    resources.push_back ({ "files_txt", std::vector<unsigned char> (kNamingNote, kNamingNote + sizeof (kNamingNote) - 1), false });
    appendAll (resources, kHatSources, hatSpec);
    appendAll (resources, kHatTicks, hatSpec);

    appendAll (resources, kKicks, [&] (const KickEntry& e) {
        // Kicks have no length column, so every one is kTransientSeconds long with the transient
        // fade.
        return AudioSpec { e.name, e.format, e.numChannels, kTransientSeconds, kKickPeakDb, kTransientFadeSeconds,
                           [&e] (double sr, double s, Random& noise) { return renderKick (e.recipe, sr, s, noise); } };
    });

    appendAll (resources, kMisc, [&] (const MiscEntry& e) {
        // Misc sounds all take the transient fade, whatever their length.
        return AudioSpec { e.name, e.format, e.numChannels, e.seconds, kMiscPeakDb, kTransientFadeSeconds,
                           [&e] (double sr, double s, Random& noise) { return renderMisc (e.kind, sr, s, noise); } };
    });

    const auto snareSpec = [&] (const SnareEntry& e) {
        // For example, snare_1 at 0.150 s is not a source and gets 0.015 s of fade, while
        // snarethump_snare1 at 0.65 s is a source and gets 0.080 s.
        const bool isSource = e.seconds > kTransientSeconds;
        return AudioSpec { e.name, e.format, e.numChannels, e.seconds, kSnarePeakDb,
                           isSource ? kTextureSourceFadeSeconds : kTransientFadeSeconds,
                           [&e] (double sr, double s, Random& noise) { return renderSnare (e.recipe, sr, s, noise); } };
    };

    appendAll (resources, kSnareHits, snareSpec);
    appendAll (resources, kSnareSources, snareSpec);
    // 74 samples plus the note, so 75 resources in all.
    return resources;
}
} // namespace ResourceSynth
