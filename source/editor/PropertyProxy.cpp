#include "PropertyProxy.h"

namespace
{
constexpr int kMillisecondsBeforeSaving = 3000;

// Long enough for another process to finish writing a file of a few hundred bytes; short
// enough that a stale lock never stalls the window.
constexpr int kProcessLockWaitMs = 200;

juce::PropertiesFile::Options fileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Pulsor";
    options.folderName = "Pulsor";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = kMillisecondsBeforeSaving;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

struct SharedSettings
{
    juce::CriticalSection lock;
    std::unique_ptr<juce::PropertiesFile> file;
    int numProxies = 0;

    // A generic name would be shared with every other JUCE program on the machine.
    juce::InterProcessLock processLock { "VorlaPulsor2.settings.lock" };

    /** Runs f with the inter-process lock if it can be had soon, else without it. */
    template <typename Function>
    auto withProcessLock (Function&& f)
    {
        const bool locked = processLock.enter (kProcessLockWaitMs);
        auto result = f();

        if (locked)
            processLock.exit();

        return result;
    }
};

SharedSettings& shared()
{
    static SharedSettings instance;
    return instance;
}
} // namespace

PropertyProxy::PropertyProxy (const juce::String& proxyName) : name (proxyName)
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);

    if (s.file == nullptr)
    {
        auto options = fileOptions();
        const auto location = getSettingsFile();

        // The file object reads the file when it is made: under the inter-process lock too.
        s.file = s.withProcessLock ([&] { return std::make_unique<juce::PropertiesFile> (location, options); });
    }

    ++s.numProxies;
}

PropertyProxy::~PropertyProxy()
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);

    if (--s.numProxies == 0 && s.file != nullptr)
    {
        s.withProcessLock ([&] { return s.file->saveIfNeeded(); });
        s.file.reset();
    }
}

juce::File PropertyProxy::getSettingsFile()
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE's own choice on Linux is a folder directly in the home directory.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Pulsor")
        .getChildFile ("Pulsor.settings");
#else
    return fileOptions().getDefaultFile();
#endif
}

//==============================================================================
int PropertyProxy::getIntValue (const juce::String& key, int defaultValue) const
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);
    return s.file != nullptr ? s.file->getIntValue (key, defaultValue) : defaultValue;
}

bool PropertyProxy::containsKey (const juce::String& key) const
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);
    return s.file != nullptr && s.file->containsKey (key);
}

void PropertyProxy::setValue (const juce::String& key, int value)
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);

    if (s.file != nullptr)
        s.file->setValue (key, value);
}

void PropertyProxy::setValueAndSaveIfNeeded (const juce::String& key, int value)
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);
    setValue (key, value);
    saveIfNeeded();
}

bool PropertyProxy::save()
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);
    return s.file != nullptr && s.withProcessLock ([&] { return s.file->save(); });
}

bool PropertyProxy::saveIfNeeded()
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);
    return s.file != nullptr && s.withProcessLock ([&] { return s.file->saveIfNeeded(); });
}

bool PropertyProxy::reload()
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);

    if (s.file == nullptr)
        return false;

    // Changes not yet written would be lost below.
    s.withProcessLock ([&] { return s.file->saveIfNeeded(); });

    // reload() adds what the file holds to what is in memory; a key another instance removed
    // would otherwise survive.
    s.file->clear();
    s.file->setNeedsToBeSaved (false);
    return s.withProcessLock ([&] { return s.file->reload(); });
}

//==============================================================================
int PropertyProxy::getGuiSize() const
{
    return juce::jlimit (kMinGuiSize, kMaxGuiSize, getIntValue (kGuiSize, kDefaultGuiSize));
}

int PropertyProxy::getColourScheme() const
{
    return juce::jlimit (0, kNumColourSchemes - 1, getIntValue (kColourScheme, kDefaultColourScheme));
}

int PropertyProxy::getKnobStyle() const
{
    return juce::jlimit (kFirstKnobStyle, kLastKnobStyle, getIntValue (kKnobStyle, kDefaultKnobStyle));
}

bool PropertyProxy::isVelocitySensitive() const
{
    return getIntValue (kVelocitySensitive, 0) != 0;
}

std::optional<bool> PropertyProxy::getSwitch (const juce::String& key) const
{
    auto& s = shared();
    const juce::ScopedLock sl (s.lock);

    if (s.file == nullptr || ! s.file->containsKey (key))
        return std::nullopt;

    return s.file->getIntValue (key, 1) != 0;
}

std::optional<bool> PropertyProxy::getDrawShadows() const { return getSwitch (kDrawShadows); }
std::optional<bool> PropertyProxy::getThinLineKnobs() const { return getSwitch (kThinLineKnobs); }
