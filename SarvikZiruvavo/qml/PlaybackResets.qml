// When the charts of a recording's page or window start anew (reset): when
// the playback rate changes, when the user moves the position (not when the
// bar parks a recording that ended at its end: it keeps its last picture),
// and when playback starts or starts over: from a stop, or after the
// application configured the playback (initializing), which plays the
// recording from its start. A resume after a pause goes on where the
// recording stood: what is on screen stays.
import QtQuick 2.15
import "../js/controls.js" as Controls

QtObject {
    id: resets

    // The playback device, or null (a live module: nothing here).
    property QtObject device: null
    property QtObject app: null
    signal reset

    // The state last seen, and whether the application configured the
    // playback since it last started playing.
    property int lastState: Controls.StoppedState
    property bool configured: false
    function takeState() {
        lastState = device ? device.playbackState : Controls.StoppedState;
        configured = false;
    }
    onDeviceChanged: takeState()
    Component.onCompleted: takeState()

    property Connections deviceConnections: Connections {
        target: resets.device
        ignoreUnknownSignals: true
        function onPlaybackRateChanged() {
            resets.reset();
        }
        function onPlaybackPositionUpdatedManually() {
            var device = resets.device;
            if (Controls.parkedAtEnd(device.playbackState, Number(device.playbackPosition),
                                     Number(device.playbackDuration)))
                return;
            resets.reset();
        }
        function onPlaybackStateChanged() {
            var state = resets.device.playbackState;
            var anew = Controls.playbackStartsAnew(resets.lastState, state, resets.configured);
            resets.lastState = state;
            if (state === Controls.PlayingState)
                resets.configured = false;
            if (anew)
                resets.reset();
        }
    }
    property Connections appConnections: Connections {
        target: resets.device ? resets.app : null
        ignoreUnknownSignals: true
        function onInitializing() {
            resets.configured = true;
        }
    }
}
