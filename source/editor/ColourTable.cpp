/*
 * Builds colour tables from a fixed list of ARGB rows, one row per scheme. scheme wraps the index
 * and picks a row, using scheme 2's row with turned channels for schemes 3 and 4. It then copies
 * the row colour by colour through operator[] and sets the flags and the index. builtIn keeps one
 * scheme 0 table for the whole program.
 */
#include "ColourTable.h"

#include <array>
#include <cstdint>

namespace
{
using Argb = std::array<std::uint32_t, ColourTable::kNumColours>;

// Schemes 3 and 4 are derived from scheme 2.
const Argb kSchemes[] = {
    /* 0 polar mist   */ { 0xFFE6F0FF, 0xFF90AEC8, 0xFFE6A064, 0xFF5A788C, 0xFF41535F, 0xFF1E2832, 0xC430323C, 0xFF506478, 0xFF64788C, 0xFF3C4650, 0x30000000, 0xFF000000 },
    /* 1 amber dusk   */ { 0xFFB4B4B4, 0xFF5A5A5A, 0xFFB49646, 0xFF643030, 0xFF282828, 0xFF1C1C1C, 0xC4828282, 0xFF464646, 0xFF323232, 0xFF964646, 0x20000000, 0xFFE4E4DC },
    /* 2 night cobalt */ { 0xFF8282FF, 0xFF5A5A5A, 0xFF9696A0, 0xFF1E1E1E, 0xFF464646, 0xFF000000, 0xC48282FF, 0xFF323232, 0xFF3C3C3C, 0xFF964646, 0x20000000, 0xFFE4E4DC },
    /* 3 night jade   */ {},
    /* 4 night coral  */ {},
    /* 5 steel sand   */ { 0xFFAABED2, 0xFF5A5A5A, 0xFFB4A858, 0xFF304664, 0xFF282828, 0xFF1C1C1C, 0xC4828282, 0xFF3C3C3C, 0xFF323232, 0xFF964646, 0x20000000, 0xFFE4E4DC },
    /* 6 violet ember */ { 0xFFA5BEFF, 0xFF505FA5, 0xFFA06E8A, 0xFF340815, 0xFF55557D, 0xFF000F19, 0xFFB4BEFF, 0xFF788CB9, 0xFF87A0CD, 0xFFB44141, 0x2000001E, 0xFFFFE6EB },
    /* 7 harbor slate */ { 0xFFAABED2, 0xFF464646, 0xFFB4A858, 0xFF141E32, 0xFF323232, 0xFF1C0A00, 0xC4828282, 0xFF46505A, 0xFF50555A, 0xFF964646, 0x20000000, 0xFFE4E4DC },
    /* 8 teal brick   */ { 0xFF192D37, 0xFF466E82, 0xFF55AAB9, 0xFFA0A096, 0xFF413C37, 0xFF413C37, 0x40000000, 0xFF824B41, 0xFF78413C, 0xFF964646, 0x20000000, 0xFFFAFAFA },
};

// Schemes 3 and 4 rotate this row's colours, so their own empty rows are never read.
constexpr int kRotatedBase = 2;
} // namespace

juce::Colour& ColourTable::operator[] (int role) noexcept
{
    // This order defines the role indices that scheme fills and callers use.
    juce::Colour* roles[] = { &accentColour, &controlColour, &activeColour, &backgroundColour,
                              &buttonColour, &trackColour, &outlineColour, &boxColour,
                              &panelColour, &spareColour, &shadowColour, &textColour };
    // Roles out of range are clamped, so -3 gives accentColour and 20 gives textColour.
    return *roles[juce::jlimit (0, kNumColours - 1, role)];
}

const juce::Colour& ColourTable::operator[] (int role) const noexcept
{
    return const_cast<ColourTable&> (*this)[role];
}

juce::Colour ColourTable::rotateChannels (juce::Colour c) noexcept
{
    return juce::Colour (c.getGreen(), c.getBlue(), c.getRed(), c.getAlpha());
}

ColourTable ColourTable::scheme (int n)
{
    // The C++ remainder keeps the dividend's sign, so 10 gives 1 and -10 gives -1.
    auto index = n % kNumSchemes;

    if (index < 0)
        index = kNumSchemes - 1;

    // Scheme 3 turns each colour once and scheme 4 twice: (10, 20, 30) becomes (20, 30, 10) for
    // scheme 3 and (30, 10, 20) for scheme 4.
    const auto rotations = index == 3 || index == 4 ? index - kRotatedBase : 0;
    const auto& argb = kSchemes[rotations > 0 ? kRotatedBase : index];

    ColourTable table;

    for (int role = 0; role < kNumColours; ++role)
    {
        auto colour = juce::Colour (argb[(size_t) role]);

        for (int r = 0; r < rotations; ++r)
            colour = rotateChannels (colour);

        table[role] = colour;
    }

    // Scheme 6 clears both keep flags and scheme 8 clears accentThumb; every other scheme leaves
    // all three set.
    table.pressedTextKeepsColour = index != 6;
    table.highlightOutlineKeepsColour = index != 6;
    table.accentThumb = index != 8;
    table.schemeIndex = index;
    return table;
}

const ColourTable& ColourTable::builtIn()
{
    // Built on the first call; C++ makes the initialisation of a static local thread-safe.
    static const ColourTable table = scheme (0);
    return table;
}

const juce::StringArray& ColourTable::schemeNames()
{
    // The order matches the rows of kSchemes, so a name's position is the number scheme takes.
    static const juce::StringArray names { "polar mist", "amber dusk", "night cobalt", "night jade", "night coral",
                                           "steel sand", "violet ember", "harbor slate", "teal brick" };
    return names;
}
