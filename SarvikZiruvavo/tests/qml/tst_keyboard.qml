// The program at the keyboard: Tab and Shift+Tab walk what a page or an open
// dialog offers and come back, on every page and after every dialog; the
// keyboard never stays with something the user cannot see; a dialog answers
// Escape and Enter. Each key press runs under the runner's watchdog: Qt
// Quick's walk round its focus chain from a hidden item never ends, and a
// press that hangs ends the runner with a failure.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15

ShellTestCase {
    name: "Keyboard"

    // Many times what a key press takes on a loaded machine.
    readonly property int pressLimitMs: 15000

    function press(key, modifiers, where) {
        watchdog.arm(pressLimitMs, where);
        keyClick(key, modifiers === undefined ? Qt.NoModifier : modifiers);
        watchdog.disarm();
    }

    // Keys go to the window that has the focus.
    function takeKeyboard() {
        window.requestActivate();
        tryVerify(function () { return window.active && window.activeFocusItem !== null; }, 5000,
                  "the window does not get the keyboard");
    }

    function isWithin(item, ancestor) {
        for (var up = item; up; up = up.parent) {
            if (up === ancestor)
                return true;
        }
        return false;
    }
    function describe(item) {
        if (!item)
            return "nothing";
        return (item.objectName !== "" ? item.objectName : String(item))
                + (item.text !== undefined ? " \"" + item.text + "\"" : "");
    }
    // What Tab may reach below item: what shows, is enabled and takes the
    // keyboard on Tab.
    function tabStops(item) {
        var found = [];
        if (!item.visible || !item.enabled)
            return found;
        if (item.activeFocusOnTab)
            found.push(item);
        for (var i = 0; i < item.children.length; ++i)
            found = found.concat(tabStops(item.children[i]));
        return found;
    }
    // The part of the window the keyboard belongs to: the open dialog, or
    // the whole window.
    function keyboardArea() {
        var overlays = ["onlineupgradedialog", "dialog", "help"];
        for (var i = 0; i < overlays.length; ++i) {
            var overlay = findChild(window.contentItem, overlays[i]);
            if (overlay.isOpen)
                return overlay;
        }
        return window.contentItem;
    }

    // Presses Tab (forward) or Shift+Tab until the keyboard comes back to
    // the first item the walk reached; every item on the way shows and lies
    // in the keyboard's area, and the walk reaches every tab stop there.
    // Returns the items in the order reached (empty where nothing takes the
    // keyboard: the keys then leave it where it was, in sight).
    function walk(forward, where) {
        var key = forward ? "Tab" : "Shift+Tab";
        var area = keyboardArea();
        var stops = tabStops(area);
        var before = window.activeFocusItem;
        var reached = [];
        for (var i = 0; i <= stops.length + 1; ++i) {
            press(Qt.Key_Tab, forward ? Qt.NoModifier : Qt.ShiftModifier, key + " " + where);
            var item = window.activeFocusItem;
            verify(item !== null, key + " " + where + " left the keyboard with nothing");
            verify(item.visible, key + " " + where + " went to the hidden " + describe(item));
            if (stops.length === 0) {
                verify(item === before || !item.activeFocusOnTab,
                       key + " " + where + " went to " + describe(item) + ", which is not there to take it");
                return reached;
            }
            verify(isWithin(item, area), key + " " + where + " went to " + describe(item) + ", outside "
                   + describe(area));
            if (reached.length > 0 && item === reached[0]) {
                compare(reached.length, stops.length, key + " " + where + " passes over some of "
                        + stops.map(describe).join(", ") + "; reached " + reached.map(describe).join(", "));
                return reached;
            }
            verify(reached.indexOf(item) < 0, key + " " + where + " turns round before coming back: "
                   + reached.map(describe).join(", ") + ", " + describe(item));
            reached.push(item);
        }
        fail(key + " " + where + " does not come back: " + reached.map(describe).join(", "));
    }
    // Tab, then Shift+Tab the same way back.
    function walkBothWays(where) {
        var ahead = walk(true, where);
        var back = walk(false, where);
        compare(back.map(describe), ahead.length === 0 ? [] : ahead.slice(0, ahead.length - 1).reverse()
                .concat([ahead[ahead.length - 1]]).map(describe), "Shift+Tab " + where + " is not Tab backwards");
    }
    function verifyKeyboardInSight(where) {
        var item = window.activeFocusItem;
        verify(item !== null && item.visible, "after " + where + " the keyboard is with the hidden " + describe(item));
    }

    // -- the user's road: a playback's "Info", closed with the keyboard,
    // then back to the device menu and Tab there

    function openPlaybackPresencePage() {
        var devices = listDevices([]);
        devices[0].mockSupportedApps = 0x10;
        devices[0].playbackDataTypes = 0x1000;
        createMainWindow();
        takeKeyboard();
        mouseClick(part("deviceRow0"));
        // The file dialog the playback entry opens is the system's: take
        // the recording as its acceptance does.
        tryVerify(function () { return currentPage().recordingDialog !== null; });
        currentPage().recordingDialog.close();
        currentPage().openRecording("file:///tmp/night/sarvik_recording_meta.dat");
        waitForStack();
        mouseClick(part("appButton0", currentPage()));
        waitForStack();
        clickItem(part("applyButton", currentPage()));
        waitForStack();
        compare(currentPage().helpTitle, "Presence detailed view");
        return devices[0];
    }

    function test_tabOnTheDeviceMenuAfterThePlaybacksInfoClosedWithTheKeyboard() {
        openPlaybackPresencePage();
        var dialog = openedDialog();
        compare(dialog.title, "Info");
        press(Qt.Key_Tab, Qt.NoModifier, "Tab in the Info dialog");
        press(Qt.Key_Space, Qt.NoModifier, "Space in the Info dialog");
        tryVerify(function () { return !dialog.visible; }, 5000, "Space leaves the Info dialog open");
        clickItem(part("backArrow"));
        waitForStack();
        clickItem(part("backArrow"));
        waitForStack();
        verify(currentPage().isDeviceMenu);
        walkBothWays("on the device menu");
    }
}
