#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <optional>

/**
    The per-user display settings (editor size, colour scheme, knob style and dragging, the 3d
    look and the thin knob line), kept in one small file shared by every instance in every host:
    ~/.config/Pulsor/Pulsor.settings on Linux, the platform's application-data folder elsewhere.

    All proxies of a process share one file object, created by the first proxy and saved and
    dropped with the last. Every access holds one process-wide lock; reads and saves also try
    an inter-process lock named after the product, but never wait on it for long: the file is
    always replaced whole, so an unlocked access cannot tear it. A missing, empty or malformed
    file reads as the defaults. Message thread (the lock makes any thread safe).
*/
class PropertyProxy
{
public:
    static constexpr const char* kGuiSize = "gui_size";
    static constexpr const char* kColourScheme = "color_set";
    static constexpr const char* kKnobStyle = "knobSliderStyle";
    static constexpr const char* kVelocitySensitive = "knobVelocitySensitive";
    static constexpr const char* kDrawShadows = "draw_shadows";
    static constexpr const char* kThinLineKnobs = "thin_line_knobs";

    /** The sizes the settings menu offers, in percent, in its order. A window whose corner
        was dragged stores any size between the smallest and the largest. */
    static constexpr std::array<int, 8> kGuiSizes { 100, 75, 50, 25, 125, 150, 175, 200 };
    static constexpr int kDefaultGuiSize = 100;
    static constexpr int kMinGuiSize = 25;
    static constexpr int kMaxGuiSize = 200;
    static constexpr int kNumColourSchemes = 9;
    static constexpr int kDefaultColourScheme = 7;

    /** JUCE's rotary slider styles the knob menu offers: circular, left-right, up-down, both. */
    static constexpr int kFirstKnobStyle = 4;
    static constexpr int kLastKnobStyle = 7;
    static constexpr int kDefaultKnobStyle = 7;

    explicit PropertyProxy (const juce::String& name = "Pulsor");
    ~PropertyProxy();

    //==============================================================================
    /** The stored integer, or defaultValue when the key is missing or there is no file. */
    int getIntValue (const juce::String& key, int defaultValue) const;
    bool containsKey (const juce::String& key) const;
    void setValue (const juce::String& key, int value);
    void setValueAndSaveIfNeeded (const juce::String& key, int value);

    bool save();
    bool saveIfNeeded();

    /** Reads the file from disk again, so that another instance's change is seen. */
    bool reload();

    //==============================================================================
    // Values as the editor uses them, clamped to what the settings menu offers.

    /** kMinGuiSize to kMaxGuiSize. */
    int getGuiSize() const;

    /** 0 to 8. */
    int getColourScheme() const;

    /** kFirstKnobStyle to kLastKnobStyle. */
    int getKnobStyle() const;

    bool isVelocitySensitive() const;

    /** The stored switch, or nothing when the key is absent (the switch then keeps its value). */
    std::optional<bool> getDrawShadows() const;
    std::optional<bool> getThinLineKnobs() const;

    /** Where the file lies for the current user. */
    static juce::File getSettingsFile();

    const juce::String& getName() const noexcept { return name; }

private:
    std::optional<bool> getSwitch (const juce::String& key) const;

    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (PropertyProxy)
};
