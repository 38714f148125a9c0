#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

/** The options every whole-instrument benchmark takes: --repeats N, --scale X, --only a,b. */
struct RunOptions
{
    int repeats = 3;
    double scale = 1.0; // of every rendered length, for quick runs and profiling
    std::set<std::string> only;

    bool wants (const std::string& section) const { return only.empty() || only.count (section) > 0; }

    /** Takes arg if it is one of these options, reading its value with value(); false for any
        other argument. */
    template <typename ReadValue>
    bool take (const std::string& arg, ReadValue&& value)
    {
        if (arg == "--repeats")
            repeats = std::max (1, std::atoi (value().c_str()));
        else if (arg == "--scale")
            scale = juce::jlimit (0.001, 100.0, std::atof (value().c_str()));
        else if (arg == "--only")
            for (auto& s : juce::StringArray::fromTokens (juce::String (value()), ",", ""))
                only.insert (s.toStdString());
        else
            return false;

        return true;
    }
};
