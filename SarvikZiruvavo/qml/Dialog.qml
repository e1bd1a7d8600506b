// The message dialog: a title, a message, "OK" and, while
// cancelButtonVisible, "CANCEL". open() fades it in while it slides down into
// place; either button closes it, runs the callback given to open() (with
// true for OK, false for CANCEL), then emits accepted or rejected. Modal, in
// the frame every dialog shares (DialogFrame). cancelButtonVisible returns to
// false when it closes, so that the next message has "OK" alone.
//
// At the keyboard: it takes the keyboard for OK, the default button, as it
// opens (Tab moves between its buttons, Space presses the one that has the
// keyboard); Enter answers with the button that has the keyboard, OK unless
// the user moved to CANCEL; Escape closes it as CANCEL does, or as OK does
// where OK is all it offers. Closing gives the keyboard back to where it was.
//
// A message opened while another is shown waits until that one has gone,
// with its own callback and buttons, and then slides in; the same message
// is not queued twice. Opening replaced the shown message before, so that
// a message the user had not read yet was lost: a settings file that
// cannot be written is said once, and the playback's "Info" on a recording
// that lacks data came right after it.
import QtQuick 2.15
import "../js/global.js" as Global

DialogFrame {
    id: dialog

    property string title: "Message"
    property string message: ""
    property bool cancelButtonVisible: false
    property real scaleFactor: 1
    property var callback: null

    signal accepted
    signal rejected

    // The messages waiting to be shown, oldest first, and whether the shown
    // one asked for CANCEL.
    property var waiting: []
    property bool shownWithCancel: false

    function open(title, message, callback) {
        var next = {
            "title": title === undefined ? "Message" : title,
            "message": message === undefined ? "" : message,
            "callback": callback === undefined ? null : callback,
            "cancel": cancelButtonVisible
        };
        if (!isOpen && waiting.length === 0) {
            show(next);
            return;
        }
        // The CANCEL asked for goes with the message that waits.
        cancelButtonVisible = isOpen && shownWithCancel;
        if (!isShownOrWaiting(next))
            waiting.push(next);
    }
    function show(next) {
        dialog.title = next.title;
        dialog.message = next.message;
        dialog.callback = next.callback;
        cancelButtonVisible = next.cancel;
        shownWithCancel = next.cancel;
        // Every message starts on the default button, also after the user
        // moved to CANCEL in the one before.
        okButton.focus = true;
        openOverlay();
    }
    function isShownOrWaiting(next) {
        var same = function (a) {
            return a.title === next.title && a.message === next.message && a.callback === next.callback;
        };
        return (isOpen && same({ "title": title, "message": message, "callback": callback })) || waiting.some(same);
    }
    // Once the closed message has faded away (or at once, when it never
    // showed), the next one that waits comes; after the change of state
    // that faded it, which cannot change the state itself.
    function showWaiting() {
        if (!isOpen && opacity === 0 && waiting.length > 0)
            show(waiting.shift());
    }
    onOpacityChanged: {
        if (opacity === 0)
            Qt.callLater(showWaiting);
    }

    function close(ok) {
        if (!isOpen)
            return;
        var pending = callback;
        callback = null;
        // Before CANCEL hides: the keyboard it may have goes back first.
        closeOverlay();
        cancelButtonVisible = false;
        if (typeof pending === "function")
            pending(ok);
        if (ok)
            accepted();
        else
            rejected();
        showWaiting();
    }

    onEscapePressed: close(!cancelButtonVisible)
    onEnterPressed: close(!cancelButton.activeFocus)

    panel.objectName: "dialogFrame"
    panel.height: column.implicitHeight + 48
    slide: -80 * dialog.scaleFactor

    Column {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 20
        Text {
            objectName: "dialogTitle"
            width: parent.width
            text: dialog.title
            color: Global.colorPrimaryWhite
            font.family: Global.fontFamily
            font.pixelSize: 22
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "dialogMessage"
            width: parent.width
            text: dialog.message
            textFormat: Text.PlainText
            color: Global.colorPrimaryWhite
            font.family: Global.fontFamily
            font.pixelSize: 16
            wrapMode: Text.Wrap
        }
        Row {
            anchors.right: parent.right
            spacing: 12
            StyledButton {
                id: cancelButton
                objectName: "dialogCancelButton"
                text: "CANCEL"
                visible: dialog.cancelButtonVisible
                onClicked: dialog.close(false)
            }
            StyledButton {
                id: okButton
                objectName: "dialogOkButton"
                text: "OK"
                isDefault: true
                onClicked: dialog.close(true)
            }
        }
    }

    states: State {
        name: "open"
        PropertyChanges { target: dialog; opacity: 1 }
        PropertyChanges { target: dialog; slide: 0 }
    }
    transitions: Transition {
        NumberAnimation { properties: "opacity,slide"; duration: 250; easing.type: Easing.OutCubic }
    }
}
