// The frame that shows which control has the keyboard, round the item it is
// put in (outset pixels outside it; inside it where outset is negative),
// while `control` has the keyboard and the user works with it
// (SvKeyboardFocus.shown: from a key press until the next mouse press). A
// cyan line between two dark ones, which shows on the window's dark purple,
// on a dark button and on a white slider handle alike. Every control the
// keyboard reaches carries one, so that a key changes only what the user can
// see is chosen; a control the mouse gave the keyboard keeps its look until
// a key is pressed.
import QtQuick 2.15
import com.sarvik.keyboardfocus 1.0
import "../js/global.js" as Global

Rectangle {
    id: frame

    // Whose keyboard it shows: by default the item it frames.
    property Item control: parent
    property real outset: 0
    readonly property bool shown: !!control && control.activeFocus && SvKeyboardFocus.shown

    objectName: "focusFrame"
    anchors.fill: parent
    anchors.margins: -outset
    visible: shown
    // Over what its item draws.
    z: 100
    color: "transparent"
    border.color: Global.colorPrimaryBlack
    border.width: 1

    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        radius: Math.max(0, frame.radius - 1)
        color: "transparent"
        border.color: Global.colorSecondaryCyan
        border.width: 3
        Rectangle {
            anchors.fill: parent
            anchors.margins: 3
            radius: Math.max(0, parent.radius - 3)
            color: "transparent"
            border.color: Global.colorPrimaryBlack
            border.width: 1
        }
    }
}
