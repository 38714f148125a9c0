#pragma once

#include <atomic>

/**
    Taking a request another thread posts through an atomic. The exchange is a locked
    instruction, some twenty cycles, and the audio thread looks for several requests every block
    that are almost never there: a plain read comes first, and the exchange only when it saw
    one. A request that lands between the two is taken on the next look.
*/
namespace PendingRequest
{
/** True once per store of true; the flag is false again afterwards. */
inline bool take (std::atomic<bool>& flag) noexcept
{
    return flag.load (std::memory_order_relaxed) && flag.exchange (false, std::memory_order_acq_rel);
}

/** The value posted since the last take, or none. */
template <typename T>
T take (std::atomic<T>& slot, T none) noexcept
{
    return slot.load (std::memory_order_relaxed) == none ? none : slot.exchange (none, std::memory_order_acq_rel);
}
} // namespace PendingRequest
