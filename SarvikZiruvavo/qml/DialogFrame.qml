// The frame the window's dialogs share: while it shows (from opening until
// it has faded out) it dims the window and takes every click and wheel turn
// meant for what lies under it, so that the dialog is modal. The items a dialog
// declares go into its panel (`panel`): framed, at most 520 wide and 20 from
// each side of the window, centred, and `slide` below its place for a dialog
// that slides in. The dialog gives the panel its height, says how it comes
// and goes (its state "open"), and opens and closes as an overlay does
// (OverlayScope): its default button has `focus: true`, and it answers
// escapePressed and enterPressed.
import QtQuick 2.15
import "../js/global.js" as Global

OverlayScope {
    id: dialogFrame

    default property alias content: panel.data
    readonly property alias panel: panel
    property real slide: 0

    Rectangle {
        anchors.fill: parent
        color: "#000000"
        opacity: 0.5
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel.accepted = true
    }
    Rectangle {
        id: panel

        // What the dialog sets, as the panel's own.
        readonly property alias slide: dialogFrame.slide

        width: Math.min(dialogFrame.width - 40, 520)
        anchors.centerIn: dialogFrame
        anchors.verticalCenterOffset: slide
        radius: 10
        color: Global.colorSecondaryPurple
        border.color: Global.colorPrimaryWhite
        border.width: 2
    }
}
