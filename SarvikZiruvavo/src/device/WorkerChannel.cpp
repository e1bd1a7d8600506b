/*
 * Logs a worker call that Qt could not make, by the slot's name, and passes the result through.
 */
#include "WorkerChannel.hpp"

#include <QDebug>

bool WorkerChannel::report(bool called, const char* name)
{
    if (!called)
        qWarning().noquote() << "ERROR: failed to call the module worker's" << name;
    return called;
}
