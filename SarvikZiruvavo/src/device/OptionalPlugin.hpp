// A plug-in the program may find beside itself: the device manager has it
// loaded once the user interface is up, and tells the pages whether there is
// one (hasSleepAnalysisPlugin). What the plug-in does is the business of the
// floors above: the program's is the sleep analysis (apps/SleepAnalysisPlugin),
// which its applications feed; main hands it down.
#pragma once

#include <QString>

class OptionalPlugin {
public:
    virtual ~OptionalPlugin() = default;

    // Looks for the plug-in in the program's directory unless it is loaded
    // already; whether it is loaded now. A plug-in once loaded stays for the
    // rest of the run.
    virtual bool load(const QString& programDirectory) = 0;
    virtual bool isLoaded() const = 0;
};
