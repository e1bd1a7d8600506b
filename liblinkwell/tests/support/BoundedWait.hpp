// For a call on another thread that should end at once, which the test lets
// wait for minutes so that a stall shows as a failure rather than as a slow
// pass: the bound is reached only by a hang, never by a loaded machine.
#pragma once

#include <chrono>
#include <functional>
#include <future>

namespace testsupport {

// Whether the call ended within the bound. One still running then is ended
// by `interrupt` (which must make it return) and waited for.
template <class T>
bool ended_without_stalling(std::future<T>& call, const std::function<void()>& interrupt,
    std::chrono::seconds bound = std::chrono::seconds(30))
{
    if (call.wait_for(bound) == std::future_status::ready)
        return true;
    interrupt();
    call.wait();
    return false;
}

} // namespace testsupport
