#pragma once

#include <cstddef>
#include <fstream>

#if defined(__linux__)
    #include <unistd.h>
#endif

/** Resident memory of this process in bytes (0 where the system does not say). */
inline size_t residentBytes()
{
#if defined(__linux__)
    std::ifstream statm ("/proc/self/statm");
    size_t pages = 0, resident = 0;

    if (statm >> pages >> resident)
        return resident * (size_t) sysconf (_SC_PAGESIZE);
#endif

    return 0;
}
