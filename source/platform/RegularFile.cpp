/*
 * Opens files named by outside input only when the path is absolute, has no NUL and names a
 * regular file within a byte limit. On Linux, macOS and BSD, openRegular opens without blocking,
 * uses fstat on that same descriptor to check the type and read the size, and open hands the
 * descriptor to DescriptorInputStream, which closes it. Elsewhere juce::File makes the checks by
 * path and supplies the stream.
 */
#include "RegularFile.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    #include <cerrno>
    #include <fcntl.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace
{
bool isUsablePath (const juce::String& path)
{
    // An embedded NUL would cut the path short once it reaches the C API as a UTF-8 string.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && ! path.containsChar (0);
}

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
/** A stream over an open descriptor. Reads by position, so the size taken at opening bounds
    every read even if the file grows meanwhile. */
class DescriptorInputStream : public juce::InputStream
{
public:
    DescriptorInputStream (int descriptor, juce::int64 size) : fd (descriptor), length (size) {}
    ~DescriptorInputStream() override { ::close (fd); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // Seeking past the end clamps to the size taken at opening instead of failing: 5000 on a
        // 4096-byte file leaves the position at 4096.
        position = juce::jlimit ((juce::int64) 0, length, newPosition);
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        // A negative request reads nothing, and a request is cut to what remains of the opening
        // size: at position 4000 of 4096, asking for 512 reads at most 96.
        auto wanted = (juce::int64) juce::jmax (0, maxBytes);
        wanted = juce::jmin (wanted, length - position);
        auto* out = static_cast<char*> (destination);
        juce::int64 done = 0;

        while (done < wanted)
        {
            // pread takes its offset explicitly and leaves the descriptor's own offset alone, so
            // position is the only record of progress.
            const auto got = ::pread (fd, out + done, (size_t) (wanted - done), (off_t) (position + done));

            if (got < 0 && errno == EINTR)
                continue;

            // End of file, for example after the file shrank, or an error ends the read with what
            // was read so far.
            if (got <= 0)
                break;

            done += got;
        }

        position += done;
        return (int) done;
    }

private:
    const int fd;
    const juce::int64 length;
    juce::int64 position = 0;
};

/** The descriptor of a regular file at path and its size, or −1. O_NONBLOCK makes opening a FIFO
    return at once; for a regular file it changes nothing. */
int openRegular (const juce::String& path, juce::int64& size)
{
    if (! isUsablePath (path))
        return -1;

    // O_CLOEXEC keeps the descriptor out of child processes, and O_NOCTTY stops a terminal from
    // becoming the controlling one before fstat refuses it.
    const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
        return -1;

    struct stat info {};

    // The type is checked on the open descriptor, so it describes the file actually opened, not
    // whatever the path names later.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return -1;
    }

    size = (juce::int64) info.st_size;
    return fd;
}
#endif
} // namespace

namespace RegularFile
{
std::unique_ptr<juce::InputStream> open (const juce::String& path, juce::int64 maxBytes)
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    juce::int64 size = 0;
    const auto fd = openRegular (path, size);

    if (fd < 0)
        return nullptr;

    // No stream owns the descriptor yet, so it is closed here.
    if (size > maxBytes)
    {
        ::close (fd);
        return nullptr;
    }

    return std::make_unique<DescriptorInputStream> (fd, size);
#else
    if (! isUsablePath (path))
        return nullptr;

    const juce::File file (path);

    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return nullptr;

    std::unique_ptr<juce::InputStream> stream (file.createInputStream().release());
    return stream;
#endif
}
} // namespace RegularFile
