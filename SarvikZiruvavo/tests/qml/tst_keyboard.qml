// The program at the keyboard: Tab and Shift+Tab walk what a page or an open
// dialog offers and come back, on every page and after every dialog; the
// keyboard never stays with something the user cannot see, and the control
// that has it after a key press shows it with its focus frame, drawn in
// sight; a dialog answers Escape and Enter. Each key press runs under the
// runner's watchdog: Qt Quick's walk round its focus chain from a hidden
// item never ends, and a press that hangs ends the runner with a failure.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15

ShellTestCase {
    id: keyboardTest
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
    // keyboard: the keys then leave it where it was, in sight). At each step
    // the item reached shows its focus frame, drawn in sight on the way
    // forward (which also scrolls back up as it comes round).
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
            verifyFocusShown(key + " " + where, forward);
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
        compare(back.map(describe), ahead.slice().reverse().map(describe), "Shift+Tab " + where
                + " is not Tab backwards");
    }
    // The focus frames that show below item (FocusFrame: shown, and in sight).
    function shownFrames(item) {
        var found = [];
        if (!item.visible || item.opacity === 0)
            return found;
        if (item.objectName === "focusFrame" && item.shown === true)
            found.push(item);
        for (var i = 0; i < item.children.length; ++i)
            found = found.concat(shownFrames(item.children[i]));
        return found;
    }
    // The frame's cyan, #4DC4CF.
    function isFrameColour(colour) {
        return Math.abs(colour.r - 0x4d / 255) < 0.12 && Math.abs(colour.g - 0xc4 / 255) < 0.12
                && Math.abs(colour.b - 0xcf / 255) < 0.12;
    }
    // The control that has the keyboard shows it, and alone: one frame, its
    // own, whose cyan line the window draws (not clipped off by a scroll
    // area, nor covered; looked at unless lookedAt is false, which saves a
    // grab of the window); where the keyboard is with no control (a page or
    // an overlay that offers none), no frame shows.
    function verifyFocusShown(where, lookedAt) {
        var item = window.activeFocusItem;
        var frames = shownFrames(window.contentItem);
        if (!item || !item.activeFocusOnTab) {
            compare(frames.length, 0, where + ": a focus frame shows, but the keyboard is with " + describe(item));
            return;
        }
        compare(frames.length, 1, where + ": " + frames.length + " focus frames show with the keyboard on "
                + describe(item));
        compare(frames[0].control, item, where + ": the frame shows " + describe(frames[0].control)
                + ", the keyboard is on " + describe(item));
        if (lookedAt === false)
            return;
        // The middle of the frame's top, across its cyan line.
        var image = grabImage(window.contentItem);
        var drawn = [1.5, 2.5, 3.5].some(function (down) {
            var at = frames[0].mapToItem(window.contentItem, frames[0].width / 2, down);
            return at.x >= 0 && at.y >= 0 && at.x < image.width && at.y < image.height
                    && isFrameColour(image.pixel(Math.floor(at.x), Math.floor(at.y)));
        });
        verify(drawn, where + ": the frame of " + describe(item) + " is not drawn where the user sees it");
    }
    function verifyKeyboardInSight(where) {
        var item = window.activeFocusItem;
        verify(item !== null && item.visible, "after " + where + " the keyboard is with the hidden " + describe(item));
    }

    // -- the pages, reached with the mouse as a user does, which leaves the
    // keyboard wherever the clicks put it

    readonly property var osprey: ({ "deviceName": "Sarvik Osprey", "mockDeviceTypeId": 2,
                                     "mockSupportedApps": 0x10 })

    function deviceMenu(module) {
        listDevices([module || osprey]);
        createMainWindow();
        takeKeyboard();
    }
    function applicationMenu(module) {
        deviceMenu(module);
        mouseClick(part("deviceRow1"));
        waitForStack();
    }
    // On the latest firmware nothing is selected and "Install" is disabled:
    // nothing on the menu takes the keyboard.
    function firmwareMenu() {
        deviceManager.mockSetFirmwareImages([{ "version": "1.6.8", "releasenotes": "notes" }]);
        applicationMenu();
        clickItem(part("changeFirmwareButton", currentPage()));
        waitForStack();
        verify(!part("installButton", currentPage()).enabled);
    }
    function settingsPage(module) {
        applicationMenu(module);
        mouseClick(part("appButton0", currentPage()));
        waitForStack();
    }
    function applicationPage(module) {
        settingsPage(module);
        clickItem(part("applyButton", currentPage()));
        waitForStack();
        verify(currentPage().helpTitle.indexOf("Settings") < 0, "Apply leaves the settings page open");
    }
    function drawer() {
        applicationPage();
        clickItem(part("optionsButton", currentPage()));
        var panel = part("drawerPanel", currentPage());
        tryVerify(function () { return panel.x === 0; }, 5000, "the drawer does not open");
    }
    function drawerClosedWithItsButton() {
        drawer();
        clickItem(part("closeDrawerButton", currentPage()));
        var drawerItem = part("noiseMapDrawer", currentPage());
        tryVerify(function () { return !drawerItem.visible; }, 5000, "the drawer does not close");
    }
    // A recording whose data the presence page lacks, played on its page:
    // its "Info" says so, and the mouse closes it.
    function recordingPage() {
        openPlaybackPresencePage();
        openedDialog();
        clickItem(part("dialogOkButton"));
        tryVerify(function () { return !part("dialog").visible; });
    }
    // The playback bar's controls show while the mouse is over the bar.
    function expandPlaybackBar() {
        var bar = part("playbackBar");
        mouseMove(bar, bar.width / 2, 3);
        var controls = part("playbackControls", bar);
        tryVerify(function () { return controls.opacity === 1; }, 5000, "the playback bar does not open");
        return bar;
    }
    // Tab, while the mouse keeps the playback bar open, gives its position
    // slider the keyboard; then the mouse leaves and the bar collapses.
    function recordingPageAfterTheBarCollapsed() {
        recordingPage();
        var bar = expandPlaybackBar();
        var slider = part("positionSlider", bar);
        press(Qt.Key_Tab, Qt.NoModifier, "Tab on the open playback bar");
        compare(window.activeFocusItem, slider, "the position slider has the keyboard");
        mouseMove(part("pageStack"), 300, 500);
        tryVerify(function () { return !slider.visible; }, 5000, "the playback bar does not collapse");
    }

    function test_tabWalksEveryPageAndComesBack_data() {
        return [
            { tag: "device menu", open: "deviceMenu" },
            { tag: "application menu", open: "applicationMenu" },
            { tag: "firmware menu", open: "firmwareMenu" },
            { tag: "settings page", open: "settingsPage" },
            { tag: "application page", open: "applicationPage" },
            { tag: "drawer", open: "drawer" },
            { tag: "application page, drawer closed with its button", open: "drawerClosedWithItsButton" },
            { tag: "recording's page", open: "recordingPage" },
            { tag: "recording's page, its bar collapsed over the position slider",
              open: "recordingPageAfterTheBarCollapsed" }
        ];
    }
    // Each application's settings page and page.
    readonly property var applications: [
        { name: "Respiration", module: { "mockSupportedApps": 0x2 } },
        { name: "Sleep", module: { "mockSupportedApps": 0x8 } },
        { name: "Adult Respiration", module: { "mockDeviceTypeId": 2, "mockSupportedApps": 0x20 } },
        { name: "Baby Respiration", module: { "mockDeviceTypeId": 2, "mockSupportedApps": 0x40 } },
        { name: "Baseband", module: { "mockDeviceTypeId": 2, "mockSupportedApps": 0x80 } },
        { name: "DAX", module: { "mockDeviceTypeId": 7, "mockSupportedApps": 0x100 } }
    ]
    function test_tabWalksEveryApplicationsPages_data() {
        var rows = [];
        applications.forEach(function (application) {
            rows.push({ tag: application.name + " settings page", open: "settingsPage", module: application.module });
            rows.push({ tag: application.name + " page", open: "applicationPage", module: application.module });
        });
        return rows;
    }
    function test_tabWalksEveryApplicationsPages(data) {
        walkThePage(data);
    }
    function test_tabWalksEveryPageAndComesBack(data) {
        walkThePage(data);
    }
    // The page a row of the tables opens, walked both ways.
    function walkThePage(row) {
        keyboardTest[row.open](row.module);
        verifyKeyboardInSight("the way to the " + row.tag);
        walkBothWays("on the " + row.tag);
    }

    // -- the overlays: each holds the keyboard while it is open, answers
    // the keys, and gives the keyboard back

    // Opens an overlay over the settings page, whose sensitivity slider has
    // the keyboard; returns what its closing did, as it happens.
    function openOverlay(kind, answers) {
        var dialog = part("dialog");
        switch (kind) {
        case "message":
        case "message with CANCEL":
            dialog.accepted.connect(function () { answers.push("accepted"); });
            dialog.rejected.connect(function () { answers.push("rejected"); });
            dialog.cancelButtonVisible = kind === "message with CANCEL";
            dialog.open("Install Firmware", "Install it?", function (ok) { answers.push("callback " + ok); });
            return dialog;
        case "help":
            clickItem(part("helpButton"));
            return part("help");
        case "new version":
            var upgrade = part("onlineupgradedialog");
            upgrade.open("New version", "2.8.0", "Sleep stages for babies.", "https://example.org/r",
                         function (ok) { answers.push("callback " + ok); });
            return upgrade;
        }
        fail("no overlay " + kind);
    }
    function keyOf(name) {
        return { "Escape": Qt.Key_Escape, "Return": Qt.Key_Return, "Enter": Qt.Key_Enter, "Space": Qt.Key_Space,
                 "Tab": Qt.Key_Tab }[name];
    }

    function test_overlayHoldsTheKeyboardAndAnswersIt_data() {
        return [
            { tag: "message, Escape", overlay: "message", keys: ["Escape"], answers: ["callback true", "accepted"] },
            { tag: "message, Return", overlay: "message", keys: ["Return"], answers: ["callback true", "accepted"] },
            { tag: "message, keypad Enter", overlay: "message", keys: ["Enter"],
              answers: ["callback true", "accepted"] },
            { tag: "message, Space", overlay: "message", keys: ["Space"], answers: ["callback true", "accepted"] },
            { tag: "message with CANCEL, Escape", overlay: "message with CANCEL", keys: ["Escape"],
              answers: ["callback false", "rejected"] },
            { tag: "message with CANCEL, Return", overlay: "message with CANCEL", keys: ["Return"],
              answers: ["callback true", "accepted"] },
            { tag: "message with CANCEL, Tab to CANCEL, Return", overlay: "message with CANCEL",
              keys: ["Tab", "Return"], answers: ["callback false", "rejected"] },
            { tag: "message with CANCEL, Tab to CANCEL, Space", overlay: "message with CANCEL",
              keys: ["Tab", "Space"], answers: ["callback false", "rejected"] },
            { tag: "help, Escape", overlay: "help", keys: ["Escape"], answers: [] },
            { tag: "help, Return", overlay: "help", keys: ["Return"], answers: [] },
            { tag: "new version, Escape", overlay: "new version", keys: ["Escape"], answers: ["callback true"] },
            { tag: "new version, Return", overlay: "new version", keys: ["Return"], answers: ["callback true"] }
        ];
    }
    function test_overlayHoldsTheKeyboardAndAnswersIt(data) {
        settingsPage();
        var slider = part("sensitivitySlider", currentPage());
        clickItem(slider);
        compare(window.activeFocusItem, slider, "the slider has the keyboard");
        compare(shownFrames(window.contentItem).length, 0, "a click shows a focus frame");
        var answers = [];
        var overlay = openOverlay(data.overlay, answers);
        verify(overlay.isOpen, "the " + data.overlay + " does not open");
        verify(overlay.activeFocus, "the " + data.overlay + " does not take the keyboard");
        // As the user sees it: faded in.
        tryVerify(function () { return overlay.opacity === 1; }, 5000, "the " + data.overlay + " does not fade in");
        walkBothWays("in the " + data.overlay);
        data.keys.forEach(function (name) {
            press(keyOf(name), Qt.NoModifier, name + " in the " + data.overlay);
        });
        verify(!overlay.isOpen, data.keys.join(", ") + " leave the " + data.overlay + " open");
        compare(answers, data.answers);
        compare(window.activeFocusItem, slider, "the keyboard is not back on the slider");
        tryVerify(function () { return !overlay.visible; });
        verifyFocusShown("the keyboard back from the " + data.overlay);
        walkBothWays("on the settings page after the " + data.overlay);
    }

    // The recording's information, from its playback bar.
    function test_recordingInformationClosesWithEscapeAndEnter_data() {
        return [{ tag: "Escape", key: Qt.Key_Escape }, { tag: "Return", key: Qt.Key_Return }];
    }
    function test_recordingInformationClosesWithEscapeAndEnter(data) {
        recordingPage();
        clickItem(part("infoButton", expandPlaybackBar()));
        var help = part("help");
        verify(help.isOpen);
        compare(part("helpTitle").text, "META INFO");
        press(data.key, Qt.NoModifier, data.tag + " in the recording's information");
        verify(!help.isOpen, data.tag + " leaves the recording's information open");
        tryVerify(function () { return !help.visible; });
        verifyKeyboardInSight("the recording's information");
        walkBothWays("on the recording's page after its information");
    }

    // A control the mouse gave the keyboard keeps its look; the first key
    // that reaches it shows its frame, with the change the key made; the
    // next click hides the frame, though the control keeps the keyboard.
    function test_aKeyShowsWhichControlItChangesAndAClickHidesTheFrame() {
        settingsPage();
        var slider = part("sensitivitySlider", currentPage());
        clickItem(slider);
        compare(window.activeFocusItem, slider, "the slider has the keyboard");
        compare(shownFrames(window.contentItem).length, 0, "a click shows a focus frame");
        var value = slider.value;
        press(Qt.Key_Left, Qt.NoModifier, "Left on the slider");
        verify(slider.value < value, "Left does not move the slider");
        verifyFocusShown("Left on the slider the mouse chose");
        mouseClick(part("settingsHeading", currentPage()));
        compare(window.activeFocusItem, slider, "a click on the heading takes the keyboard from the slider");
        compare(shownFrames(window.contentItem).length, 0, "a click leaves the focus frame shown");
    }

    // A message that waited for the one shown takes the keyboard as it
    // shows, on its default button.
    function test_aMessageThatWaitedTakesTheKeyboardWhenItShows() {
        settingsPage();
        var slider = part("sensitivitySlider", currentPage());
        clickItem(slider);
        var dialog = part("dialog");
        var answers = [];
        dialog.cancelButtonVisible = true;
        dialog.open("Install Firmware", "Install it?", function (ok) { answers.push("install " + ok); });
        dialog.open("Info", "Some data is missing.", function (ok) { answers.push("info " + ok); });
        press(Qt.Key_Tab, Qt.NoModifier, "Tab in the first message");
        press(Qt.Key_Escape, Qt.NoModifier, "Escape in the first message");
        compare(answers, ["install false"]);
        tryVerify(function () { return dialog.isOpen && part("dialogTitle").text === "Info"; }, 5000,
                  "the message that waited does not show");
        verify(part("dialogOkButton").activeFocus, "the message that waited has not the keyboard on OK");
        press(Qt.Key_Return, Qt.NoModifier, "Return in the message that waited");
        compare(answers, ["install false", "info true"]);
        compare(window.activeFocusItem, slider, "the keyboard is not back on the slider");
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
        compare(window.activeFocusItem, part("dialogOkButton"), "Tab in the Info dialog leaves OK");
        verifyFocusShown("Tab in the Info dialog");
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
