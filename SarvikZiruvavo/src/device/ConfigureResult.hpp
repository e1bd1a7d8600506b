// What one configure of a module came to, as a value: whether the module took
// the configuration, and the detection zone it reported after taking the new
// one (for playback: the zone of the recording). A routine that reads no zone
// back (the Corvid's), a configure that could not be made, and one whose
// Device went meanwhile report none; a configure that failed after the zone
// was read back reports it. It also says whether the Device let its
// applications go while it waited.
#pragma once

#include <optional>

struct ConfigureResult {
    // Metres.
    struct Zone {
        float start = 0.0f;
        float end = 0.0f;
    };

    bool success = false;
    std::optional<Zone> reportedZone;
    // The Device let its applications go (it was deactivated, as when the
    // user returns to the device menu) while the configure waited: the
    // application that asked for it is about to be deleted, and leaves the
    // module as it is.
    bool applicationsReleased = false;
};
