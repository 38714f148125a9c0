/*
 * Exercises PropertyProxy's settings file, which is read from and saved to a config path under the
 * fixture's home folder. Missing, malformed or out-of-range contents fall back to defaults or are
 * clamped. Proxies alive at the same time share one set of values, a reload picks up what another
 * process wrote, and values that were set but not saved are written when the last proxy goes away.
 */
#include "GuiHarness.h"

#include "editor/PropertyProxy.h"

namespace
{
class Settings : public GuiHarness::GuiTest
{
protected:
    juce::File settingsFile() const { return home.getFolder().getChildFile (".config/Pulsor/Pulsor.settings"); }

    // Creates the folder if needed and replaces the whole file with the given bytes.
    void writeFile (const std::string& bytes) const
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithData (bytes.data(), bytes.size()));
    }

    // A file holding a single VALUE entry under a PROPERTIES root.
    static std::string xmlWith (const std::string& key, const std::string& value)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"" + key + "\" val=\"" + value + "\"/>\n</PROPERTIES>\n";
    }
};

void expectDefaults (const PropertyProxy& settings)
{
    EXPECT_EQ (settings.getGuiSize(), 100);
    EXPECT_EQ (settings.getColourScheme(), 7);
    EXPECT_EQ (settings.getKnobStyle(), 7);
    EXPECT_FALSE (settings.isVelocitySensitive());
    // The two optional settings are unset when nothing was stored, so their getters return an
    // empty optional.
    EXPECT_FALSE (settings.getDrawShadows().has_value());
    EXPECT_FALSE (settings.getThinLineKnobs().has_value());
}

TEST_F (Settings, WithoutAFileGivesTheDefaultsAndSavesUnderTheUsersConfigFolder)
{
    {
        PropertyProxy settings;
        EXPECT_EQ (PropertyProxy::getSettingsFile(), settingsFile());
        expectDefaults (settings);

        settings.setValueAndSaveIfNeeded (PropertyProxy::kColourScheme, 3);
        ASSERT_TRUE (settingsFile().existsAsFile());
    }

    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    // The colour scheme is stored under the key "color_set".
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("name=\"color_set\" val=\"3\""));
}

TEST_F (Settings, MalformedFilesGiveTheDefaults)
{
    // The cases are an empty file, plain text, XML cut off mid-attribute, XML with the wrong root
    // tag, and a binary header with a huge entry count. Each one must still give every default.
    const std::string cases[] = {
        "",
        "not a settings file at all",
        "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"color_set\" val=",
        "<OTHER><VALUE name=\"color_set\" val=\"3\"/></OTHER>",
        std::string ("PROP\xff\xff\xff\x7f", 8), // JUCE's binary format, claiming two billion entries
    };

    for (const auto& text : cases)
    {
        SCOPED_TRACE ("file: " + text.substr (0, 40));
        writeFile (text);
        PropertyProxy settings;
        expectDefaults (settings);
    }
}

TEST_F (Settings, StoredValuesAreClampedToWhatTheMenuOffers)
{
    struct Case
    {
        const char* key;
        const char* stored;
        int (PropertyProxy::*read)() const;
        int expected;
    };

    // Gui size is clamped to 25–200, yet 110 is kept, so values between the menu's entries
    // survive; the lowest int also becomes 25. Colour schemes are clamped to 0–8 and knob styles
    // to 4–7.
    const Case cases[] = {
        { PropertyProxy::kGuiSize, "0", &PropertyProxy::getGuiSize, 25 },
        { PropertyProxy::kGuiSize, "300", &PropertyProxy::getGuiSize, 200 },
        { PropertyProxy::kGuiSize, "110", &PropertyProxy::getGuiSize, 110 }, // a dragged corner's size
        { PropertyProxy::kGuiSize, "-2147483648", &PropertyProxy::getGuiSize, 25 },
        { PropertyProxy::kGuiSize, "175", &PropertyProxy::getGuiSize, 175 },
        { PropertyProxy::kColourScheme, "-1", &PropertyProxy::getColourScheme, 0 },
        { PropertyProxy::kColourScheme, "12", &PropertyProxy::getColourScheme, 8 },
        { PropertyProxy::kColourScheme, "4", &PropertyProxy::getColourScheme, 4 },
        { PropertyProxy::kKnobStyle, "2", &PropertyProxy::getKnobStyle, 4 },
        { PropertyProxy::kKnobStyle, "9", &PropertyProxy::getKnobStyle, 7 },
        { PropertyProxy::kKnobStyle, "5", &PropertyProxy::getKnobStyle, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.key) + " = " + c.stored);
        writeFile (xmlWith (c.key, c.stored));
        PropertyProxy settings;
        EXPECT_EQ ((settings.*c.read)(), c.expected);
    }
}

TEST_F (Settings, InstancesShareOneFileAndSeeEachOthersChanges)
{
    // Two proxies alive at the same time, one of them on the heap.
    const auto first = std::make_unique<PropertyProxy>();
    PropertyProxy second;

    // setValue without a save is already visible through the other proxy.
    first->setValue (PropertyProxy::kColourScheme, 3);
    EXPECT_EQ (second.getColourScheme(), 3);

    // Another process writes the file; a reload (as every new page does) sees its change and
    // forgets a key it removed.
    first->setValueAndSaveIfNeeded (PropertyProxy::kDrawShadows, 0);
    writeFile (xmlWith (PropertyProxy::kColourScheme, "5"));
    EXPECT_TRUE (second.reload());
    EXPECT_EQ (first->getColourScheme(), 5);
    EXPECT_FALSE (first->getDrawShadows().has_value());
}

TEST_F (Settings, TheLastProxyToGoSavesWhatIsPending)
{
    {
        PropertyProxy settings;
        // The value is set but never saved explicitly; destroying the only proxy writes it to the
        // file, where a new proxy finds it.
        settings.setValue (PropertyProxy::kKnobStyle, 5);
    }

    PropertyProxy later;
    EXPECT_EQ (later.getKnobStyle(), 5);
}
} // namespace
