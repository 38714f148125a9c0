#pragma once

/**
    A voice's tail-off requests in a rapid series: the first starts the release, the second a
    faster one, and the third asks the voice to stop at once, so that a fourth hit finds it free.
    Reset at every note start. Audio thread.
*/
struct TailOff
{
    bool releasing = false;
    bool releasedTwice = false;

    void reset() noexcept { releasing = releasedTwice = false; }

    /** Counts one request; true when it is the third (or a later one). */
    bool request() noexcept
    {
        if (! releasing)
            releasing = true;
        else if (! releasedTwice)
            releasedTwice = true;
        else
            return true;

        return false;
    }

    /** What applies now: the decay before any request, then the first and second release. */
    template <typename T>
    T pick (T decay, T firstRelease, T secondRelease) const noexcept
    {
        return releasedTwice ? secondRelease : (releasing ? firstRelease : decay);
    }
};
