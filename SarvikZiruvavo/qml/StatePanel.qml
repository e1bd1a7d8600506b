// The state panel at the top of an application page: the application's state
// as text (with breaths per minute and distance, or the progress, on the
// respiration pages), a turning glyph while the module initializes (presence
// and adult pages) and the frame counter otherwise. The raw pages (baseband,
// raw chip) show their frames themselves: their panel says only that the
// module is lost, and shows nothing while it is not (hasContent). While the
// application has lost its module the panel asks the device to reconnect
// every 2 s, whatever it shows. The device waits for the module in a nested
// event loop, for seconds when the module hangs where its port stays, and
// the window takes input meanwhile: the reconnect is called from the event
// loop (Qt.callLater), not from the timer's handler, so that the user may
// leave the page, which goes with this panel while the device still waits.
// While the device waits for its module (a reconnect, or the user's Apply),
// the panel asks for none.
import QtQuick 2.15
import "../js/global.js" as Global
import "../js/shell.js" as Shell
import "../js/pages.js" as Pages

Item {
    id: panel

    // "presence", "respiration", "adult" or "raw".
    property string family: "presence"
    property QtObject app: null
    property QtObject device: typeof deviceManager !== "undefined" && deviceManager ? deviceManager.activeDevice
                                                                                    : null
    readonly property var appState: app ? app.state : undefined
    readonly property string stateText: app ? Pages.stateText(family, appState) : Pages.undefinedText
    readonly property string detailText: app && family === "respiration"
                                         ? Pages.respirationDetailText(appState, app.rpm, app.objectDistance) : ""
    readonly property bool initializing: !!app && Pages.isInitializing(family, appState)
    readonly property bool spinning: initializing && family !== "respiration"
    readonly property bool noConnection: !!app && Pages.isNoConnection(family, appState)
    readonly property bool raw: family === "raw"
    // Whether the panel shows anything: a raw page's only while its module
    // is lost.
    readonly property bool hasContent: !raw || noConnection
    // Whether the device waits for its module, while the panel would
    // reconnect.
    readonly property bool reconnecting: noConnection && !!device && device.waitingForWorker === true
    readonly property alias reconnectRunning: reconnectTimer.running
    // The frame counter as shown: taken over on the display ticks.
    property int shownFrameCounter: 0
    readonly property int frameCounter: app ? app.frameCounter : 0

    // Asks for one reconnect, unless the device waits for its module.
    function reconnectTick() {
        if (!device || device.waitingForWorker === true)
            return;
        console.log(Pages.reconnectText);
        Qt.callLater(device.tryReconnect);
    }

    implicitHeight: column.implicitHeight + 16

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 4

        Text {
            objectName: "stateText"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text !== ""
            horizontalAlignment: Text.AlignHCenter
            text: panel.stateText
            color: Global.colorPrimaryWhite
            font.family: Global.fontFamily
            font.pixelSize: 26
            font.bold: true
        }
        Text {
            objectName: "detailText"
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            visible: text !== ""
            text: panel.detailText
            color: Global.colorPrimaryWhite
            font.family: Global.fontFamily
            font.pixelSize: 18
        }
        Text {
            objectName: "initializingGlyph"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: panel.spinning
            text: Shell.glyphSpinner
            color: Global.colorPrimaryWhite
            font.family: Shell.iconFontFamily
            font.pixelSize: 22
            NumberAnimation on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: panel.spinning
            }
        }
        Text {
            objectName: "frameText"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !panel.spinning && !panel.raw
            text: Pages.frameText(panel.shownFrameCounter)
            color: Global.colorSecondaryLightGrey
            font.family: Global.fontFamily
            font.pixelSize: 13
        }
    }

    DisplayTicker {
        running: panel.visible && !panel.raw && panel.shownFrameCounter !== panel.frameCounter
        onTick: panel.shownFrameCounter = panel.frameCounter
    }
    Timer {
        id: reconnectTimer
        objectName: "reconnectTimer"
        interval: Pages.reconnectInterval
        repeat: true
        running: panel.noConnection && !!panel.device && !panel.reconnecting
        onTriggered: panel.reconnectTick()
    }
}
