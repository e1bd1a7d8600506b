/*
 * Writes the warnings logFailures emits when a library call throws.
 */
#include "LibraryCalls.hpp"

#include <QDebug>

void logLibraryException(const std::exception& e)
{
    qWarning().noquote() << "caught std::exception:" << e.what();
}

void logUnknownLibraryException()
{
    qWarning().noquote() << "caught unknown exception";
}
