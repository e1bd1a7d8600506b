// The help panel: a title and a text over the window (a page's help, a
// recording's information); a click, Escape or Enter closes it. Fades in and
// out. It holds the keyboard while it is open and gives it back as it
// closes, as the window's overlays do (OverlayScope).
import QtQuick 2.15
import "../js/global.js" as Global

OverlayScope {
    id: help

    property string title: ""
    property string text: ""

    function show(title, text) {
        help.title = title;
        help.text = text;
        openOverlay();
    }
    function hide() {
        closeOverlay();
    }

    onEscapePressed: hide()
    onEnterPressed: hide()

    Rectangle {
        anchors.fill: parent
        color: Global.colorSecondaryPurple
        opacity: 0.98
    }
    Flickable {
        anchors.fill: parent
        anchors.margins: 30
        contentHeight: column.implicitHeight
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: 20
            Text {
                objectName: "helpTitle"
                width: parent.width
                text: help.title
                color: Global.colorPrimaryWhite
                font.family: Global.fontFamily
                font.pixelSize: 24
                font.bold: true
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "helpText"
                width: parent.width
                text: help.text
                textFormat: Text.PlainText
                color: Global.colorPrimaryWhite
                font.family: Global.fontFamily
                font.pixelSize: 16
                wrapMode: Text.Wrap
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: help.isOpen
        onClicked: help.hide()
        onWheel: wheel.accepted = false
    }

    states: State {
        name: "open"
        PropertyChanges { target: help; opacity: 1 }
    }
    transitions: Transition {
        NumberAnimation { property: "opacity"; duration: 200 }
    }
}
