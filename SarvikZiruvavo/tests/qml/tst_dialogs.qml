// The overlays: the message dialog, the help panel, the new-version dialog
// and the spinner that follows an application's initialisation.
import QtQuick 2.15
import QtTest 1.15

ShellTestCase {
    name: "Dialogs"

    function test_messageDialogRunsTheCallbackThenSignals_data() {
        return [
            { tag: "OK", button: "dialogOkButton", cancel: false, signals: ["callback true", "accepted"] },
            { tag: "CANCEL", button: "dialogCancelButton", cancel: true, signals: ["callback false", "rejected"] }
        ];
    }
    function test_messageDialogRunsTheCallbackThenSignals(data) {
        createMainWindow();
        var dialog = part("dialog");
        var happened = [];
        dialog.accepted.connect(function () { happened.push("accepted"); });
        dialog.rejected.connect(function () { happened.push("rejected"); });
        dialog.cancelButtonVisible = data.cancel;
        dialog.open("Title", "Text", function (ok) { happened.push("callback " + ok); });
        openedDialog();
        compare(part("dialogTitle").text, "Title");
        compare(part("dialogMessage").text, "Text");
        compare(part("dialogCancelButton").visible, data.cancel);
        clickItem(part(data.button));
        compare(happened, data.signals);
        tryVerify(function () { return !dialog.visible; });
        verify(!dialog.cancelButtonVisible, "CANCEL goes with the message that asked for it");
    }

    // A message opened while another is shown waits for it, with its own
    // callback and buttons, where it replaced the one the user had not read
    // yet; a message that already waits is not queued again.
    function test_messageDialogShowsAMessageThatComesMeanwhileAfterTheShownOne() {
        createMainWindow();
        var dialog = part("dialog");
        var happened = [];
        var record = function (name) {
            return function (ok) { happened.push(name + " " + ok); };
        };
        dialog.open("Error", "The settings could not be saved.", record("error"));
        openedDialog();
        dialog.cancelButtonVisible = true;
        dialog.open("Install Firmware", "Install it?", record("install"));
        var info = record("info");
        dialog.open("Info", "Some data is missing.", info);
        dialog.open("Info", "Some data is missing.", info);
        var shown = [];
        for (var i = 0; i < 3; ++i) {
            openedDialog();
            shown.push(part("dialogTitle").text + ": " + part("dialogMessage").text
                       + (part("dialogCancelButton").visible ? " [CANCEL]" : ""));
            clickItem(part(part("dialogCancelButton").visible ? "dialogCancelButton" : "dialogOkButton"));
        }
        compare(shown, ["Error: The settings could not be saved.", "Install Firmware: Install it? [CANCEL]",
                        "Info: Some data is missing."]);
        compare(happened, ["error true", "install false", "info true"]);
        tryVerify(function () { return !dialog.visible; });
        verify(!dialog.isOpen, "a message came twice");
    }

    function test_messageDialogDefaultsAndSlidesIntoPlace() {
        createMainWindow();
        var dialog = part("dialog");
        dialog.open(undefined, "Only a message");
        var frame = part("dialogFrame");
        compare(part("dialogTitle").text, "Message");
        verify(frame.slide < 0, "it starts above its place");
        openedDialog();
        compare(frame.slide, 0);
        // Nothing under the dialog takes a click meanwhile.
        mouseClick(part("helpButton"));
        verify(!part("help").isOpen);
        clickItem(part("dialogOkButton"));
    }

    function test_newVersionDialogShowsTheCheckAndLinksToTheRelease() {
        deviceManager.onlineUpgrade.newVersion = "2.8.0-1";
        deviceManager.onlineUpgrade.newDescription = "Sleep stages for babies.";
        deviceManager.onlineUpgrade.newWebpageUrl = "https://example.org/releases/2.8.0";
        listDevices([{ "deviceName": "Sarvik Osprey" }]);
        createMainWindow();
        mouseClick(part("deviceRow1"));
        waitForStack();
        deviceManager.newVersionAvailable();
        var upgrade = part("onlineupgradedialog");
        tryVerify(function () { return upgrade.opacity === 1; });
        compare(part("upgradeTitle").text, "New version");
        compare(part("upgradeVersion").text, "2.8.0-1");
        compare(part("upgradeDescription").text, "Sleep stages for babies.");
        var opened = [];
        upgrade.openUrl = function (url) { opened.push(String(url)); };
        var link = part("upgradeLink");
        mouseClick(link, 180, link.height / 2);
        compare(opened, ["https://example.org/releases/2.8.0"]);
        clickItem(part("upgradeOkButton"));
        waitForStack();
        compare(pageStack().depth, 1, "closing it leads back to the device menu");
    }

    // Opens the new-version dialog as the check's signal does, over the
    // device menu, and waits until it has faded in.
    function openNewVersionDialog(description, webpage) {
        deviceManager.onlineUpgrade.newVersion = "2.8.0-1";
        deviceManager.onlineUpgrade.newDescription = description;
        deviceManager.onlineUpgrade.newWebpageUrl = webpage;
        if (!window)
            createMainWindow();
        deviceManager.newVersionAvailable();
        var upgrade = part("onlineupgradedialog");
        tryVerify(function () { return upgrade.opacity === 1; });
        return upgrade;
    }

    // Release notes as long as the version check lets through (4000
    // characters, the last an ellipsis), or one word that long.
    function longestNotes(oneWord) {
        var notes = "";
        for (var line = 0; notes.length < 4000; ++line)
            notes += oneWord ? "W" : "Line " + line + " of the release notes: faster charts, fewer surprises.\n";
        return notes.substring(0, 3999) + "\u2026";
    }

    // Whether item lies wholly inside the window.
    function inWindow(item) {
        var corner = item.mapToItem(window.contentItem, 0, 0);
        return corner.x >= 0 && corner.y >= 0 && corner.x + item.width <= window.contentItem.width
                && corner.y + item.height <= window.contentItem.height;
    }

    function test_newVersionDialogWithLongNotesScrollsAndKeepsItsButtonInView_data() {
        return [
            { tag: "many lines", oneWord: false, width: 0, height: 0 },
            { tag: "one long word", oneWord: true, width: 0, height: 0 },
            { tag: "many lines, small window", oneWord: false, width: 580, height: 480 },
            { tag: "one long word, small window", oneWord: true, width: 580, height: 480 }
        ];
    }
    function test_newVersionDialogWithLongNotesScrollsAndKeepsItsButtonInView(data) {
        createMainWindow();
        if (data.width > 0) {
            window.minimumWidth = 0;
            window.minimumHeight = 0;
            window.width = data.width;
            window.height = data.height;
            tryVerify(function () { return window.contentItem.height <= data.height; });
        }
        var closed = [];
        var upgrade = openNewVersionDialog(longestNotes(data.oneWord), "https://example.org/releases/2.8.0");
        upgrade.callback = function (ok) { closed.push(ok); };
        var title = part("upgradeTitle");
        var ok = part("upgradeOkButton");
        var link = part("upgradeLink");
        verify(inWindow(title), "the dialog's top is out of the window");
        verify(inWindow(ok), "the OK button is out of reach");
        verify(inWindow(link), "the link is out of reach");

        // The notes scroll under the mouse wheel, between the title and the
        // link, to their last line.
        var description = part("upgradeDescription");
        var top = function () { return description.mapToItem(window.contentItem, 0, 0).y; };
        var bottom = function () { return top() + description.height; };
        var linkTop = function () { return link.mapToItem(window.contentItem, 0, 0).y; };
        var firstTop = top();
        verify(bottom() > linkTop(), "the notes fit: nothing to scroll");
        var centre = { x: window.contentItem.width / 2, y: window.contentItem.height / 2 };
        mouseWheel(window.contentItem, centre.x, centre.y, 0, -120);
        tryVerify(function () { return top() < firstTop; }, 5000, "the wheel does not scroll the notes");
        // The wheel moves them smoothly: turn it until they come to their end.
        tryVerify(function () {
            mouseWheel(window.contentItem, centre.x, centre.y, 0, -360);
            return bottom() <= linkTop();
        }, 10000, "the end of the notes is out of reach");
        verify(bottom() > title.mapToItem(window.contentItem, 0, 0).y + title.height, "the notes scroll away");
        verify(inWindow(ok));

        clickItem(ok);
        compare(closed, [true]);
        tryVerify(function () { return !upgrade.visible; });
    }

    function test_newVersionDialogClosesOnEscape() {
        listDevices([{ "deviceName": "Sarvik Osprey" }]);
        createMainWindow();
        mouseClick(part("deviceRow1"));
        waitForStack();
        window.requestActivate();
        tryVerify(function () { return window.activeFocusItem !== null; });
        var upgrade = openNewVersionDialog(longestNotes(false), "https://example.org/releases/2.8.0");
        keyClick(Qt.Key_Escape);
        verify(!upgrade.isOpen, "Escape leaves the dialog open");
        waitForStack();
        compare(pageStack().depth, 1, "closing it leads back to the device menu");
        // The keys go back to the pages.
        var focused = window.activeFocusItem;
        while (focused && focused !== pageStack())
            focused = focused.parent;
        verify(focused === pageStack(), "the keyboard stays with the closed dialog");
    }

    // The link opens the release's web page only when that is an http or
    // https address, and nothing of the address becomes markup.
    function test_newVersionDialogLinksOnlyToAWebPage_data() {
        return [
            { tag: "https", address: "https://example.org/releases/2.8.0", opens: "https://example.org/releases/2.8.0" },
            { tag: "http", address: "http://example.org/r", opens: "http://example.org/r" },
            { tag: "upper-case scheme", address: "HTTPS://EXAMPLE.ORG/R", opens: "HTTPS://EXAMPLE.ORG/R" },
            { tag: "markup in the address", address: "https://example.org/\"><h1>INJECTED</h1>",
              opens: "https://example.org/\"><h1>INJECTED</h1>" },
            { tag: "markup with spaces in the address",
              address: "https://example.org/x\"><font size=\"7\">INJECTED</font><a href=\"", opens: "" },
            { tag: "a file", address: "file:///etc/passwd", opens: "" },
            { tag: "a script", address: "javascript:alert(1)", opens: "" },
            { tag: "another scheme", address: "smb://example.org/share", opens: "" },
            { tag: "no host", address: "https:///releases", opens: "" },
            { tag: "none", address: "", opens: "" }
        ];
    }
    function test_newVersionDialogLinksOnlyToAWebPage(data) {
        // The link line of an ordinary address, for its size.
        var upgrade = openNewVersionDialog("Sleep stages for babies.", "https://example.org/releases/2.8.0");
        var link = part("upgradeLink");
        var plain = { width: link.contentWidth, height: link.contentHeight };
        clickItem(part("upgradeOkButton"));
        tryVerify(function () { return !upgrade.visible; });

        openNewVersionDialog("Sleep stages for babies.", data.address);
        var opened = [];
        upgrade.openUrl = function (url) { opened.push(String(url)); };
        compare(link.visible, data.opens !== "");
        if (link.visible) {
            compare(link.contentWidth, plain.width, "the address changed the link's text");
            compare(link.contentHeight, plain.height, "the address changed the link's text");
        }
        mouseClick(link, 180, link.height / 2);
        compare(opened, data.opens === "" ? [] : [data.opens]);
        clickItem(part("upgradeOkButton"));
    }

    // Opens the settings page of the module's one application and runs it
    // as a settings page does on "Apply".
    function runApplication(result, error) {
        var devices = listDevices([{ "mockSupportedApps": 0x10 }]);
        createMainWindow();
        mouseClick(part("deviceRow1"));
        waitForStack();
        currentPage().pageFolder = stubFolder;
        mouseClick(part("appButton0", currentPage()));
        waitForStack();
        var app = devices[1].activeDeviceApp;
        app.mockExecuteResult = result;
        app.mockExecuteError = error || "";
        return app;
    }

    function test_spinnerFollowsInitialisation_data() {
        return [
            { tag: "succeeded", result: 1, shown: false },
            { tag: "intentional reset", result: 2, shown: true }
        ];
    }
    function test_spinnerFollowsInitialisation(data) {
        var app = runApplication(data.result);
        var spinner = part("spinner");
        app.initializing();
        verify(spinner.shown);
        tryVerify(function () { return spinner.opacity === 1; });
        app.initialized(data.result, "");
        compare(spinner.shown, data.shown);
        verify(!part("dialog").isOpen);
    }

    function test_failedInitialisationReportsAndLeadsBackToTheDeviceMenu() {
        var app = runApplication(0, "failed to set sensitivity");
        app.execute();
        verify(!part("spinner").shown);
        openedDialog();
        compare(part("dialogTitle").text, "Error");
        compare(part("dialogMessage").text, "Failed to initialize Sarvik device!\nError: failed to set sensitivity");
        clickItem(part("dialogOkButton"));
        waitForStack();
        compare(pageStack().depth, 1);
        verify(!deviceManager.activeDevice);
    }

    // Another module answered on the port of the one that left: the window
    // says which, and leads back to the device menu, where it is listed.
    function test_anotherModuleOnThePortIsToldAndLeadsBackToTheDeviceMenu() {
        runApplication(1);
        var device = deviceManager.activeDevice;
        verify(pageStack().depth > 1);
        device.anotherModuleAnswered("Another module answered on /dev/ttyUSB0: Sarvik FALCON, serial number F-2. "
                                     + "Returning to the device menu.");
        openedDialog();
        compare(part("dialogTitle").text, "Info");
        compare(part("dialogMessage").text, "Another module answered on /dev/ttyUSB0: Sarvik FALCON, serial "
                + "number F-2. Returning to the device menu.");
        clickItem(part("dialogOkButton"));
        waitForStack();
        compare(pageStack().depth, 1);
        verify(!deviceManager.activeDevice);
    }

    // Another module answered when the user applied the settings: the
    // device tells which, while the application's configure fails; the
    // failure is not told a second time once the user is back in the menu.
    function test_anotherModuleAtApplyIsToldOnce() {
        var app = runApplication(0, "failed to open module");
        var device = deviceManager.activeDevice;
        var told = "Another module answered on /dev/ttyUSB0: Sarvik FALCON, serial number F-2, firmware 1.6.2 "
                + "(not the chosen module's model, serial number and firmware). Returning to the device menu.";
        app.mockDuringExecute = function () {
            device.moduleReplaced = true;
            device.anotherModuleAnswered(told);
        };
        app.execute();
        openedDialog();
        compare(part("dialogTitle").text, "Info");
        compare(part("dialogMessage").text, told);
        verify(!part("spinner").shown);
        compare(part("dialog").waiting.length, 0, "a second message waits");
        clickItem(part("dialogOkButton"));
        waitForStack();
        compare(pageStack().depth, 1);
        verify(!deviceManager.activeDevice);
        verify(!part("dialog").isOpen, part("dialogMessage").text);
    }

    // A settings file that cannot be written: the application says so, and
    // the window shows it; the user stays where they are.
    function test_settingsNotSavedIsShown() {
        var app = runApplication(1);
        var depth = pageStack().depth;
        app.settingsNotSaved("The settings could not be saved: the settings file /x/settings.ini cannot be written. "
                             + "They apply until the program ends.");
        openedDialog();
        compare(part("dialogTitle").text, "Error");
        compare(part("dialogMessage").text, "The settings could not be saved: the settings file /x/settings.ini "
                + "cannot be written. They apply until the program ends.");
        clickItem(part("dialogOkButton"));
        tryVerify(function () { return !part("dialog").visible; });
        compare(pageStack().depth, depth);
    }

    function test_spinnerTurnsOnlyWhileShown() {
        createMainWindow();
        var spinner = part("spinner");
        verify(!spinner.visible);
        spinner.show();
        tryVerify(function () { return spinner.opacity === 1; });
        var glyph = spinner.children[0];
        var before = glyph.rotation;
        waitForFrames(5);
        verify(glyph.rotation !== before, "the glyph turns");
        spinner.hide();
        tryVerify(function () { return !spinner.visible; });
    }
}
