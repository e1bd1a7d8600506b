// The first page: the modules found, led by the entry that plays back a
// recording. Choosing a module opens its application menu; choosing the
// playback entry first asks for a recording. Below the list, while the
// search leaves ports out for want of open files, what the device manager
// says of it.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import QtQuick.Window 2.15
import com.sarvik.recordingname 1.0
import "../js/global.js" as Global
import "../js/menus.js" as Menus

Item {
    id: deviceMenu

    readonly property bool isDeviceMenu: true
    readonly property string helpTitle: Menus.deviceMenuHelpTitle
    readonly property string helpText: Menus.deviceMenuHelpText(deviceManager ? deviceManager.swInfo : "")
    readonly property var devices: deviceManager ? deviceManager.devices : []
    readonly property QtObject activeDevice: deviceManager ? deviceManager.activeDevice : null
    readonly property string searchNotice: deviceManager ? deviceManager.searchNotice : ""
    // The application menu; a test may put its own here.
    property string appMenuPage: Qt.resolvedUrl("AppMenu.qml")
    // The file dialog for recordings, made when first needed.
    readonly property var recordingDialog: recordingDialogLoader.item
    // Where the user last was in that dialog; empty until then (the dialog
    // opens in the log folder).
    property string lastRecordingFolder: ""

    function isCurrentPage() {
        return StackView.status === StackView.Active && !applicationWindow.navigationLocked;
    }

    // A click on row index of the list.
    function chooseDevice(index) {
        if (!deviceManager || !isCurrentPage() || activeDevice)
            return;
        deviceManager.setDeviceActivatedAt(index, true);
        var device = deviceManager.activeDevice;
        if (!device)
            return;
        if (Menus.isPlaybackType(device.deviceType)) {
            recordingDialogLoader.active = true;
            recordingDialog.folder = lastRecordingFolder !== "" ? lastRecordingFolder
                                                                : Menus.folderUrl(device.defaultLogPath);
            recordingDialog.open();
        } else {
            StackView.view.push(appMenuPage);
            // Values the module reported that it is used without.
            var notice = device.moduleNoticeString();
            if (notice !== "")
                dialog.open(Menus.moduleNoticeTitle, notice);
        }
    }

    // What a name given in the file dialog stands for: the folder it shows,
    // and the index file's name, which it shows below its list. It checks
    // the dialog's path box, so that Enter there hands the dialog the whole
    // path of the name typed.
    SvRecordingName {
        id: recordingName
        folder: deviceMenu.recordingDialog ? deviceMenu.recordingDialog.folder : ""
        name: Menus.recordingNameFilter
    }
    // The dialog's path box; null for the system's dialog.
    property Item recordingPathField: null
    // The recording the dialog was accepted with: the file chosen in its
    // list, or, with none chosen (Open or Enter with the name it shows, or
    // with a name typed), the file that the path box, or else the folder
    // shown, stands for.
    function recordingAccepted(fileUrl) {
        if (String(fileUrl) !== "")
            return fileUrl;
        return recordingName.fileUrl(recordingPathField ? recordingPathField.text : "");
    }

    // The file dialog's answers.
    function openRecording(fileUrl) {
        if (!deviceManager)
            return;
        var device = deviceManager.activeDevice;
        if (!device || !device.isPlaybackDevice) {
            deviceManager.setDeviceActivatedAt(0, true);
            device = deviceManager.activeDevice;
        }
        if (!device)
            return;
        if (device.setRecordingUrl(fileUrl)) {
            StackView.view.push(appMenuPage);
            // Values of its parameter file it plays without.
            var notice = device.recordingNoticeString();
            if (notice !== "")
                dialog.open(Menus.recordingNoticeTitle, notice);
            return;
        }
        var error = device.recordingErrorString();
        deviceManager.clearActiveDevice();
        dialog.open("Error", Menus.recordingErrorText(error));
    }
    function cancelRecording() {
        if (deviceManager)
            deviceManager.clearActiveDevice();
    }

    // The table of the dialog's own view (the dialog that a program without
    // widgets gets from Qt Quick Dialogs; null for the system's dialog) sizes
    // its columns once, to the first rows it lists, which are those of the
    // folder it starts in before it is given the log folder, and never again:
    // names and sizes were cut short ("sarvik_recor...", "115..."), and the
    // sessions told apart by their dates alone. Here the columns take the
    // widths of what the table shows whenever it lists anew and whenever the
    // dialog shows.
    property Item recordingTable: null
    function fitRecordingColumns() {
        var table = recordingTable;
        if (!table || !recordingDialog.visible)
            return;
        // The rows now, where the table would lay them out for its next frame.
        table.__listView.forceLayout();
        var titles = table.__listView.headerItem.headerRepeater;
        for (var i = 0; i < table.columnCount; ++i) {
            var column = table.getColumn(i);
            column.resizeToContents();
            // A column's width is a whole number of pixels, its widest
            // text's cut down to one: a pixel more, or that text is cut short
            // all the same. The table takes no measure of the titles.
            column.width = Math.max(column.width + 1, Menus.titleWidth(titles.itemAt(i), column.title));
        }
    }
    Connections {
        target: deviceMenu.recordingTable
        function onRowCountChanged() {
            Qt.callLater(deviceMenu.fitRecordingColumns);
        }
    }
    // A folder that lists as many rows as the one before changes no row
    // count (a log folder of one session, then that session's folder): the
    // columns are fitted again once its listing is ready.
    Connections {
        target: deviceMenu.recordingTable ? deviceMenu.recordingTable.model : null
        ignoreUnknownSignals: true
        function onStatusChanged() {
            Qt.callLater(deviceMenu.fitRecordingColumns);
        }
    }
    Connections {
        target: deviceMenu.recordingDialog
        function onVisibleChanged() {
            Qt.callLater(deviceMenu.fitRecordingColumns);
        }
    }

    // Starts the device search, the version check and the plug-in loading.
    Component.onCompleted: {
        if (deviceManager)
            deviceManager.onQmlCompleted();
    }

    Text {
        id: heading
        objectName: "deviceMenuHeading"
        anchors.top: parent.top
        anchors.topMargin: applicationWindow.marginSmall
        anchors.horizontalCenter: parent.horizontalCenter
        text: Menus.deviceMenuHeading
        color: Global.colorPrimaryWhite
        font.family: Global.fontFamily
        font.pixelSize: applicationWindow.fontSizeMedium
        font.bold: true
        font.letterSpacing: 2
    }

    MenuBackground {
        anchors.top: heading.bottom
        anchors.topMargin: applicationWindow.innerMargin
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: searchNoticeText.visible ? searchNoticeText.top : parent.bottom
        anchors.margins: applicationWindow.marginSmall

        ListView {
            id: deviceList
            objectName: "deviceList"
            anchors.fill: parent
            anchors.margins: applicationWindow.marginMini
            clip: true
            spacing: 4
            model: deviceMenu.devices
            boundsBehavior: Flickable.StopAtBounds

            delegate: Rectangle {
                objectName: "deviceRow" + index
                readonly property QtObject device: modelData
                readonly property bool isActive: !!device && device.isDeviceActive === true
                width: deviceList.width
                height: Math.max(72, names.implicitHeight + 20)
                radius: 6
                color: isActive ? Global.colorSecondaryBlue : (rowMouse.pressed ? Qt.lighter(Global.colorSecondaryPurple, 1.4)
                                                                               : "transparent")

                Image {
                    id: icon
                    anchors.left: parent.left
                    anchors.leftMargin: applicationWindow.marginMini
                    anchors.verticalCenter: parent.verticalCenter
                    width: 48
                    height: 48
                    sourceSize.width: 48
                    sourceSize.height: 48
                    fillMode: Image.PreserveAspectFit
                    source: device ? Menus.deviceIconSource(device.deviceType) : ""
                }
                Column {
                    id: names
                    anchors.left: icon.right
                    anchors.leftMargin: applicationWindow.innerMargin
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        objectName: "deviceName"
                        width: parent.width
                        text: device ? device.deviceName : ""
                        color: Global.colorPrimaryWhite
                        font.family: Global.fontFamily
                        font.pixelSize: 22
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "deviceInfo"
                        width: parent.width
                        text: device ? device.deviceInfo : ""
                        color: Global.colorSecondaryLightGrey
                        font.family: Global.fontFamily
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
                MouseArea {
                    id: rowMouse
                    anchors.fill: parent
                    onClicked: deviceMenu.chooseDevice(index)
                }
            }
        }

        Text {
            objectName: "noDeviceText"
            anchors.centerIn: parent
            width: parent.width - 2 * applicationWindow.marginSmall
            visible: deviceList.count === 0
            text: Menus.noDeviceText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Global.colorPrimaryWhite
            font.family: Global.fontFamily
            font.pixelSize: applicationWindow.fontSizeMedium
        }
    }

    Text {
        id: searchNoticeText
        objectName: "searchNotice"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: applicationWindow.marginSmall
        anchors.rightMargin: applicationWindow.marginSmall
        anchors.bottomMargin: applicationWindow.marginMini
        visible: text !== ""
        text: deviceMenu.searchNotice
        wrapMode: Text.Wrap
        color: Global.colorSecondaryOrange
        font.family: Global.fontFamily
        font.pixelSize: applicationWindow.fontSizeSmall
    }

    Loader {
        id: recordingDialogLoader
        active: false
        // Wide and tall enough for a session's folder and file names. The
        // dialog sizes itself to its content (a box of 400 by 300 pixels)
        // once made, and keeps a size the user gave it, which stays when it
        // is larger.
        onLoaded: {
            deviceMenu.recordingTable = Menus.recordingTableOf(item.contentItem);
            deviceMenu.recordingPathField = Menus.recordingPathFieldOf(item.contentItem);
            if (deviceMenu.recordingPathField)
                deviceMenu.recordingPathField.validator = recordingName;
            item.width = Math.max(item.width,
                                  Math.min(Menus.recordingDialogWidth, deviceMenu.Screen.desktopAvailableWidth));
            item.height = Math.max(item.height,
                                   Math.min(Menus.recordingDialogHeight, deviceMenu.Screen.desktopAvailableHeight));
        }
        sourceComponent: FileDialog {
            title: Menus.recordingDialogTitle
            nameFilters: [Menus.recordingNameFilter]
            selectExisting: true
            selectMultiple: false
            onAccepted: {
                var file = deviceMenu.recordingAccepted(fileUrl);
                deviceMenu.lastRecordingFolder = Menus.folderOfFile(file);
                deviceMenu.openRecording(file);
            }
            onRejected: {
                deviceMenu.lastRecordingFolder = String(folder);
                deviceMenu.cancelRecording();
            }
        }
    }
}
