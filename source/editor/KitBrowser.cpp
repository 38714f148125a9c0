/*
 * Adapts the shared library browser to kits. Each listed kit becomes an entry whose load runs
 * KitLibrary::loadKit on the processor inside an edit-history scope, and the current name is read
 * from the processor. The two arrow buttons sit along the bottom edge, with the name box above
 * them and a small list mark and the word "list" to their right.
 */
#include "KitBrowser.h"

namespace
{
constexpr int kArrowWidth = 18, kArrowHeight = 16, kGap = 3;
} // namespace

KitBrowser::KitBrowser (VorlaPulsorAudioProcessor& p, std::shared_ptr<EventAggregator> aggregator, const juce::Font& f,
                        const juce::Font& nf)
    : LibraryBrowser ("KitBrowser", aggregator, f, { "kit", "factory kits", "your kits", "default kit", KitLibrary::kFileSuffix }),
      processor (p),
      nameFont (nf)
{
}

void KitBrowser::refresh()
{
    repaint();
}

juce::Rectangle<int> KitBrowser::nameArea() const noexcept
{
    // The name box stops kGap pixels above the arrow row, so a browser 40 pixels high gets a name
    // box 40 − (16 + 3) = 21 pixels high.
    return getLocalBounds().withTrimmedBottom (kArrowHeight + kGap);
}

void KitBrowser::resized()
{
    const auto bottom = getHeight() - kArrowHeight;
    previousButton.setBounds (0, bottom, kArrowWidth, kArrowHeight);
    nextButton.setBounds (kArrowWidth + kGap, bottom, kArrowWidth, kArrowHeight);
}

void KitBrowser::paint (juce::Graphics& g)
{
    paintName (g, nameArea(), nameFont, nameArea().reduced (3, 1), 0.6f);

    // The list opens from here: a small mark beside the arrows says so.
    const auto markX = (float) (2 * (kArrowWidth + kGap)) + 4.0f;
    const auto markY = (float) (getHeight() - kArrowHeight / 2);
    paintListMark (g, { markX, markY - 2.5f, 7.0f, 5.0f });
    g.setColour (colours().textColour.withMultipliedAlpha (0.7f));
    g.setFont (font);
    g.drawText ("list", (int) markX + 9, getHeight() - kArrowHeight, getWidth() - (int) markX - 9, kArrowHeight, juce::Justification::centredLeft);
}

//==============================================================================
bool KitBrowser::load (const KitLibrary::Kit& kit)
{
    return LibraryBrowser::load (entryOf (kit));
}

LibraryBrowser::Entry KitBrowser::entryOf (const KitLibrary::Kit& kit) const
{
    auto* owner = &processor;
    // The lambda holds its own copy of the kit and a pointer to the processor, so the entry can
    // still load after the list that made it is gone. The processor's edit history is held in a
    // scoped edit for the length of the load.
    return { kit.name, kit.isFactory(), [owner, kit]
             {
                 const EditHistory::ScopedEdit edit (owner->getEditHistory());
                 return KitLibrary::loadKit (*owner, kit);
             } };
}

std::vector<LibraryBrowser::Entry> KitBrowser::listEntries() const
{
    std::vector<Entry> entries;

    for (const auto& kit : KitLibrary::listKits())
        entries.push_back (entryOf (kit));

    return entries;
}

juce::String KitBrowser::currentName() const
{
    return processor.getKitName();
}

juce::String KitBrowser::loadFrom (const juce::File& file)
{
    KitLibrary::Kit kit;
    // A file from any folder takes its file name, without extension, as the kit's name; loadKit
    // returns the reason for a refusal, empty on success.
    kit.name = file.getFileNameWithoutExtension();
    kit.file = file;
    const EditHistory::ScopedEdit edit (processor.getEditHistory());
    return KitLibrary::loadKit (processor, kit);
}

juce::String KitBrowser::saveUnder (const juce::String& name)
{
    return KitLibrary::saveUserKit (processor, name);
}

juce::File KitBrowser::userFolder() const
{
    return KitLibrary::userKitFolder();
}
