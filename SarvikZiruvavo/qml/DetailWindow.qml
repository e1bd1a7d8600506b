// What the detail windows share: a top-level window in the program's colours
// with a title bar of its own holding the frame text and a "?" button that
// opens the window's help panel. Its content goes below the bar.
import QtQuick 2.15
import QtQuick.Window 2.15
import com.sarvik.windowgraphics 1.0
import "../js/global.js" as Global

Window {
    id: window

    property string helpTitle: title
    property string helpText: ""
    property string frameText: ""
    // The frame text as shown: taken over on the display ticks. The frame
    // counter changes with every frame the module sends, and every change
    // would draw the whole window anew, its 3-D graphs included.
    property string shownFrameText: ""
    readonly property QtObject device: typeof deviceManager !== "undefined" && deviceManager
                                       ? deviceManager.activeDevice : null
    readonly property QtObject app: device ? device.activeDeviceApp : null
    default property alias content: body.data
    // The height the window's content would like (0: none), which its first
    // size may grow to; where the content starts below the bar, and its
    // margin.
    property real preferredHeight: 0
    readonly property real contentTop: bar.height
    readonly property real contentMargin: body.anchors.margins
    readonly property alias help: help
    // Whether the window gives its graphics memory back while it is hidden
    // (its scene graph and context are made anew when it shows): not for a
    // window of 3-D graphs, which cannot take a new context.
    property bool releasesGraphicsWhenHidden: true
    readonly property alias graphicsRelease: graphicsRelease

    visible: false
    color: Global.colorSecondaryPurple
    minimumWidth: 400
    minimumHeight: 300

    Item {
        id: bar
        width: parent.width
        height: 52
        Text {
            objectName: "frameText"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: window.shownFrameText
            color: Global.colorPrimaryWhite
            font.family: Global.fontFamily
            font.pixelSize: 16
        }
        CharacterButton {
            objectName: "windowHelpButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            character: "\uf128"
            onClicked: help.show(window.helpTitle, window.helpText)
        }
    }
    DisplayTicker {
        running: window.visible && window.shownFrameText !== window.frameText
        onTick: window.shownFrameText = window.frameText
    }
    Item {
        id: body
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
    }
    SvWindowGraphicsRelease {
        id: graphicsRelease
        window: window
        releaseWhenHidden: window.releasesGraphicsWhenHidden
    }
    HelpPanel {
        id: help
        objectName: "windowHelp"
        anchors.fill: parent
    }
}
