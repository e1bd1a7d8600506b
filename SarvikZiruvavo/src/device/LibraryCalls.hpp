// How a module worker's pieces run library calls that may throw: the
// library reports a module that went away, a closed port or a broken reply
// as an exception, and no exception may leave a slot of the worker, whose
// thread would end with it.
#pragma once

#include <exception>

// Logs the exception's text ("caught std::exception: ...").
void logLibraryException(const std::exception& e);
// Logs that something other than a std::exception was thrown.
void logUnknownLibraryException();

// Runs a library call for a slot that logs its failures: an exception is
// logged and counts as false.
template <typename Call> bool logFailures(Call&& call)
{
    try {
        return call();
    } catch (const std::exception& e) {
        logLibraryException(e);
    } catch (...) {
        logUnknownLibraryException();
    }
    return false;
}
