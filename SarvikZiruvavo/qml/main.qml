// The main window: the top bar, the page stack that starts at the device
// menu, and the overlays every page may use: splash, spinner, the message
// dialog, the help panel and the new-version dialog. The pages reach the
// window's metrics through applicationWindow and the overlays by their ids.
import QtQuick 2.15
import QtQuick.Window 2.15
// Qualified: the message dialog, Dialog.qml, shares its name with a control.
import QtQuick.Controls 2.15 as Controls
import "../js/global.js" as Global
import "../js/shell.js" as Shell

Controls.ApplicationWindow {
    id: applicationWindow

    readonly property bool isDesktop: Shell.isDesktopOs(Qt.platform.os)
    readonly property real scaleFactor: Shell.scaleFactor(isDesktop, width, height)
    readonly property int fontSizeSmall: 14
    readonly property int fontSizeMedium: 20
    readonly property real marginMini: 10 * scaleFactor
    readonly property real innerMargin: 24 * scaleFactor
    readonly property real marginSmall: 35 * scaleFactor
    readonly property real marginMedium: 70 * scaleFactor
    readonly property real iconSize: 75 * scaleFactor
    readonly property bool inPageTransition: pageStack.busy

    // The device the pages show; null while none is chosen, or while the
    // program has no device manager.
    readonly property QtObject activeDevice: deviceManager ? deviceManager.activeDevice : null
    // True while a module is configured or upgraded: the page stack then
    // stays as it is, because the waiting code still uses what the pages show.
    readonly property bool navigationLocked: Shell.isNavigationLocked(spinner.shown, activeDevice)

    readonly property alias pageStack: pageStack

    // True while a dialog or the help panel is open: what lies under it then
    // takes no input, neither the mouse, which the overlay holds, nor the
    // keyboard (disabled, nothing there is on Tab's way), so that Tab and
    // Shift+Tab walk the overlay alone.
    readonly property bool overlayOpen: !!overlayOnTop
    // The open overlay on top, or null: the dialogs, then the help panel.
    readonly property Item overlayOnTop: onlineupgradedialog.isOpen ? onlineupgradedialog
                                        : dialog.isOpen ? dialog : help.isOpen ? help : null

    // Where the keyboard belongs: the open overlay on top, else the page.
    function keyboardHome() {
        return overlayOnTop || pageStack.currentItem;
    }
    // The keyboard stays with what the user sees. Qt Quick leaves it with an
    // item that hides (a control of a page the stack covered, of the closed
    // drawer or of the collapsed playback bar), and Tab from a hidden item
    // goes round the window's focus chain for good when nothing that shows
    // takes the keyboard, as on the device menu: the window froze.
    function keepKeyboardInSight() {
        var item = activeFocusItem;
        if (!item || item.visible || !visible)
            return;
        var home = keyboardHome();
        if (home && home.visible && home !== item)
            home.forceActiveFocus();
        else
            contentItem.forceActiveFocus();
    }
    onActiveFocusItemChanged: keepKeyboardInSight()
    Connections {
        target: applicationWindow.activeFocusItem
        function onVisibleChanged() {
            applicationWindow.keepKeyboardInSight();
        }
    }

    // The detail windows that the application pages share, by document, made
    // when a page first asks for one and kept while the program runs: the
    // pulse-Doppler window, whose 3-D graphs do not give their drawing
    // buffers back when they go (made anew for every page, they grew the
    // program by some 15 MB per visit).
    property var sharedWindows: ({})
    function sharedWindow(url) {
        var key = String(url);
        var win = sharedWindows[key];
        if (!win) {
            var component = Qt.createComponent(url);
            if (component.status !== Component.Ready) {
                console.warn(component.errorString());
                return null;
            }
            win = component.createObject(applicationWindow);
            sharedWindows[key] = win;
        }
        return win;
    }

    // One page back, unless navigation is locked.
    function goBack() {
        if (navigationLocked || pageStack.depth <= 1)
            return false;
        pageStack.pop();
        return true;
    }
    // Back to the device menu, which releases the active device.
    function popToDeviceMenu() {
        if (navigationLocked)
            return false;
        if (pageStack.depth > 1)
            pageStack.pop(null);
        return true;
    }

    title: "Sarvik"
    visible: true
    color: Global.colorSecondaryPurple
    width: Shell.windowWidth(Screen.desktopAvailableWidth)
    height: Shell.windowHeight(Screen.desktopAvailableHeight)
    minimumWidth: Shell.minimumWidth(Screen.desktopAvailableWidth)
    minimumHeight: Shell.minimumHeight(Screen.desktopAvailableHeight)
    font.family: Global.fontFamily

    Item {
        id: topBar
        objectName: "topBar"
        width: parent.width
        height: Shell.topBarHeight(applicationWindow.scaleFactor)
        enabled: !applicationWindow.overlayOpen

        BackArrow {
            id: backArrow
            objectName: "backArrow"
            anchors.left: parent.left
            anchors.leftMargin: applicationWindow.marginMini
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height * 0.6
            width: height
            visible: !(applicationWindow.activeDevice && applicationWindow.activeDevice.isDeviceUpgrading)
            color: Shell.backArrowColor(pageStack.depth)
            onClicked: applicationWindow.goBack()
        }
        Image {
            id: logo
            objectName: "logo"
            anchors.centerIn: parent
            source: "qrc:///images/sarvik_logo_flat.png"
            width: implicitWidth / 2
            height: implicitHeight / 2
            fillMode: Image.PreserveAspectFit
        }
        CharacterButton {
            id: helpButton
            objectName: "helpButton"
            anchors.right: parent.right
            anchors.rightMargin: applicationWindow.marginMini
            anchors.verticalCenter: parent.verticalCenter
            character: "\uf128"
            visible: !!pageStack.currentItem && typeof pageStack.currentItem.helpTitle === "string"
            onClicked: help.show(pageStack.currentItem.helpTitle,
                                 typeof pageStack.currentItem.helpText === "string" ? pageStack.currentItem.helpText : "")
        }
    }

    Controls.StackView {
        id: pageStack
        objectName: "pageStack"
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        focus: true
        enabled: !applicationWindow.overlayOpen
        initialItem: Qt.resolvedUrl("DeviceMenu.qml")

        pushEnter: Transition {
            NumberAnimation { property: "x"; from: pageStack.width; to: 0; duration: 400; easing.type: Easing.OutCubic }
        }
        pushExit: Transition {
            NumberAnimation { property: "x"; from: 0; to: -pageStack.width; duration: 400; easing.type: Easing.OutCubic }
        }
        popEnter: Transition {
            NumberAnimation { property: "x"; from: -pageStack.width; to: 0; duration: 400; easing.type: Easing.OutCubic }
        }
        popExit: Transition {
            NumberAnimation { property: "x"; from: 0; to: pageStack.width; duration: 400; easing.type: Easing.OutCubic }
        }

        onDepthChanged: Qt.inputMethod.hide()
        onCurrentItemChanged: {
            if (currentItem && currentItem.isDeviceMenu === true && deviceManager)
                deviceManager.clearActiveDevice();
        }
        Keys.onBackPressed: {
            event.accepted = true;
            if (applicationWindow.navigationLocked)
                return;
            if (depth > 1)
                pop();
            else
                Qt.quit();
        }
    }

    // The playback controls over the top of an application page, while the
    // active device plays a recording. The application page controls give it
    // its document (Playback.qml).
    Loader {
        id: playbackBar
        objectName: "playbackBar"
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        source: "Playback.qml"
        active: !!applicationWindow.activeDevice && applicationWindow.activeDevice.isPlaybackDevice === true
        enabled: !applicationWindow.overlayOpen
        visible: active && !!pageStack.currentItem
                 && (pageStack.currentItem.isZ7App === true || pageStack.currentItem.isDaxApp === true)
    }

    // Swallows input to the top bar and the pages while navigation is locked.
    MouseArea {
        objectName: "navigationLock"
        anchors.fill: parent
        enabled: applicationWindow.navigationLocked
        visible: enabled
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel.accepted = true
    }

    Connections {
        target: deviceManager
        ignoreUnknownSignals: true
        function onUpgradeComplete() {
            dialog.open("Upgrade complete", "The module has been successfully upgraded.",
                        applicationWindow.popToDeviceMenu);
        }
        function onUpgradeFailed(reason) {
            dialog.open("Error", reason, applicationWindow.popToDeviceMenu);
        }
        function onNewVersionAvailable() {
            var check = deviceManager.onlineUpgrade;
            onlineupgradedialog.open("New version", check ? check.newVersion : "", check ? check.newDescription : "",
                                     check ? check.newWebpageUrl : "", applicationWindow.popToDeviceMenu);
        }
    }

    // A recording that can no longer be read while it plays stops; the
    // playback bar shows the stop, and the user learns why. Another module
    // that answered on the port of the module that left is not that module:
    // the user learns which it is, and the device menu lists it.
    Connections {
        target: applicationWindow.activeDevice
        ignoreUnknownSignals: true
        function onPlaybackFailed(reason) {
            dialog.open("Error", Shell.playbackFailedText(reason));
        }
        function onAnotherModuleAnswered(message) {
            dialog.open("Info", message, applicationWindow.popToDeviceMenu);
        }
    }

    // The spinner follows the active application's initialisation.
    Connections {
        target: applicationWindow.activeDevice ? applicationWindow.activeDevice.activeDeviceApp : null
        ignoreUnknownSignals: true
        function onInitializing() {
            spinner.show();
        }
        function onInitialized(result, errorString) {
            var outcome = Shell.initializationOutcome(result);
            if (outcome === "wait")
                return;
            spinner.hide();
            // Another module that answered in the module's place is told of
            // by the device, once: no second message for the same failure.
            var device = applicationWindow.activeDevice;
            if (outcome === "fail" && !(device && device.moduleReplaced === true))
                dialog.open("Error", Shell.initializationErrorText(errorString === undefined ? "" : errorString),
                            applicationWindow.popToDeviceMenu);
        }
        // Said once by the application, however often it saves.
        function onSettingsNotSaved(message) {
            dialog.open("Error", message);
        }
    }

    Spinner {
        id: spinner
        objectName: "spinner"
        anchors.fill: parent
    }
    HelpPanel {
        id: help
        objectName: "help"
        anchors.fill: parent
    }
    Dialog {
        id: dialog
        objectName: "dialog"
        anchors.fill: parent
        scaleFactor: applicationWindow.scaleFactor
    }
    OnlineUpgradeDialog {
        id: onlineupgradedialog
        objectName: "onlineupgradedialog"
        anchors.fill: parent
    }
    Splash {
        id: splash
        objectName: "splash"
        anchors.fill: parent
        scaleFactor: applicationWindow.scaleFactor
    }
}
