// The application behind a module's "Baseband" entry: it configures the
// module to stream raw baseband frames, as I/Q samples or as amplitude and
// phase, records them on request and tracks whether data still arrives. It
// holds no frame data: the Device decodes the frames and emits them as
// sigNewBasebandFrame for the baseband window, and the base counts them.
// Settings live under "Baseband/" and the shared "Logging/" keys.
#pragma once

#include "apps/RawApp.hpp"

class BasebandApp : public RawApp {
    Q_OBJECT

public:
    explicit BasebandApp(Device* parent);

protected:
    QMetaObject::Connection connectFrames() override;
    // The baseband output: I/Q while chosen, else amplitude and phase.
    void addToConfiguration(SarvikDeviceConfiguration& config) const override;
    // Amplitude and phase when both are chosen.
    RecordedOutput recordedOutput() const override;
    void saveOutputs(QSettings& settings) const override;
};
