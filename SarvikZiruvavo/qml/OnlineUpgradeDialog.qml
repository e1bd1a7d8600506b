// Tells of a newer release of the program: title, version, description and
// a link to the release's web page, which opens in the system's browser.
// "OK", Escape or Enter closes it and runs the callback given to open().
// Modal, in the frame every dialog shares (DialogFrame): it takes the
// keyboard as it opens and gives it back as it closes.
//
// Its texts come from a document off the network: they are shown as plain
// text, a description longer than the window has room for scrolls while the
// button stays in view, and the link is offered only for an http or https
// address (the address itself never becomes part of the link's markup).
import QtQuick 2.15
import QtQuick.Controls 2.15 as Controls
import "../js/global.js" as Global
import "../js/shell.js" as Shell

DialogFrame {
    id: onlineUpgradeDialog

    property string title: ""
    property string version: ""
    property string description: ""
    property string webpageUrl: ""
    property var callback: null
    // The address the link opens; empty when the release has no web page
    // the program may open.
    readonly property string linkAddress: Shell.releasePageAddress(webpageUrl)
    readonly property string moreInformationText: "For more information, <a href=\"release\">click here</a>."
    // Inside the panel: its margin, and the room between the texts.
    readonly property real padding: 24
    readonly property real spacing: 16

    signal accepted

    // Opens a link; a test may put its own function here.
    property var openUrl: function (url) {
        Qt.openUrlExternally(url);
    }

    function open(title, version, description, webpageurl, callback) {
        onlineUpgradeDialog.title = title;
        onlineUpgradeDialog.version = version;
        onlineUpgradeDialog.description = description;
        onlineUpgradeDialog.webpageUrl = webpageurl;
        onlineUpgradeDialog.callback = callback === undefined ? null : callback;
        notes.contentY = 0;
        openOverlay();
    }
    function close() {
        if (!isOpen)
            return;
        var pending = callback;
        callback = null;
        closeOverlay();
        if (typeof pending === "function")
            pending(true);
        accepted();
    }

    // As tall as its texts, but never taller than the window: the
    // description scrolls instead.
    panel.height: Math.min(height - 40,
                           header.implicitHeight + description.implicitHeight + footer.implicitHeight
                           + 2 * padding + 2 * spacing)

    onEscapePressed: close()
    onEnterPressed: close()

    Column {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: onlineUpgradeDialog.padding
        spacing: onlineUpgradeDialog.spacing
        Text {
            objectName: "upgradeTitle"
            width: parent.width
            text: onlineUpgradeDialog.title
            textFormat: Text.PlainText
            color: Global.colorPrimaryWhite
            font.family: Global.fontFamily
            font.pixelSize: 22
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "upgradeVersion"
            width: parent.width
            text: onlineUpgradeDialog.version
            textFormat: Text.PlainText
            color: Global.colorPrimaryWhite
            font.family: Global.fontFamily
            font.pixelSize: 18
            wrapMode: Text.Wrap
        }
    }
    Flickable {
        id: notes
        anchors.top: header.bottom
        anchors.bottom: footer.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: onlineUpgradeDialog.spacing
        anchors.bottomMargin: onlineUpgradeDialog.spacing
        anchors.leftMargin: onlineUpgradeDialog.padding
        anchors.rightMargin: onlineUpgradeDialog.padding
        readonly property bool scrolls: contentHeight > height
        contentWidth: width
        contentHeight: description.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Controls.ScrollBar.vertical: Controls.ScrollBar {
            policy: notes.scrolls ? Controls.ScrollBar.AlwaysOn : Controls.ScrollBar.AlwaysOff
            contentItem: Rectangle {
                implicitWidth: 6
                radius: 3
                color: Global.colorSecondaryLightGrey
                opacity: 0.8
            }
        }
        Text {
            id: description
            objectName: "upgradeDescription"
            // Room for the scroll bar, whether it shows or not: its
            // showing must not change the text's height.
            width: notes.width - 12
            text: onlineUpgradeDialog.description
            textFormat: Text.PlainText
            color: Global.colorPrimaryWhite
            font.family: Global.fontFamily
            font.pixelSize: 16
            wrapMode: Text.Wrap
        }
    }
    Column {
        id: footer
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: onlineUpgradeDialog.padding
        spacing: onlineUpgradeDialog.spacing
        Text {
            objectName: "upgradeLink"
            width: parent.width
            visible: onlineUpgradeDialog.linkAddress !== ""
            text: onlineUpgradeDialog.moreInformationText
            textFormat: Text.StyledText
            color: Global.colorPrimaryWhite
            linkColor: Global.colorSecondaryCyan
            font.family: Global.fontFamily
            font.pixelSize: 16
            wrapMode: Text.Wrap
            onLinkActivated: {
                if (onlineUpgradeDialog.linkAddress !== "")
                    onlineUpgradeDialog.openUrl(onlineUpgradeDialog.linkAddress);
            }
        }
        StyledButton {
            objectName: "upgradeOkButton"
            anchors.right: parent.right
            text: "OK"
            isDefault: true
            focus: true
            onClicked: onlineUpgradeDialog.close()
        }
    }

    states: State {
        name: "open"
        PropertyChanges { target: onlineUpgradeDialog; opacity: 1 }
    }
    transitions: Transition {
        NumberAnimation { property: "opacity"; duration: 200 }
    }
}
