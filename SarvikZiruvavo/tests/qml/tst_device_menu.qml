// The device menu: the list led by the playback entry, choosing a module,
// and opening a recording through the playback entry.
import QtQuick 2.15
import QtTest 1.15
import Qt.labs.folderlistmodel 2.15
import QtQuick.Window 2.15

ShellTestCase {
    name: "DeviceMenu"

    function test_listShowsEachDeviceWithItsIconNameAndInfo() {
        listDevices([{ "deviceName": "Sarvik Osprey", "deviceInfo": "USB, /dev/ttyACM0, 0042", "deviceType": "USB" }]);
        createMainWindow();
        compare(part("deviceMenuHeading").text, "DEVICES");
        compare(part("deviceList").count, 2);
        var rows = [
            { name: "Sarvik Playback", info: "Playback, from recording" },
            { name: "Sarvik Osprey", info: "USB, /dev/ttyACM0, 0042" }
        ];
        for (var i = 0; i < rows.length; ++i) {
            var row = part("deviceRow" + i);
            compare(part("deviceName", row).text, rows[i].name);
            compare(part("deviceName", row).font.pixelSize, 22);
            compare(part("deviceInfo", row).text, rows[i].info);
            compare(part("deviceInfo", row).font.pixelSize, 12);
        }
        verify(!part("noDeviceText").visible);
    }

    function test_emptyListAsksForADevice() {
        listDevices([]);
        createMainWindow();
        verify(!part("noDeviceText").visible);
        deviceManager.mockSetDevices([]);
        tryVerify(function () { return part("noDeviceText").visible; });
        compare(part("noDeviceText").text, "Please connect your Sarvik sensor device.");
    }

    // What the device manager says while its search leaves ports out for
    // want of open files shows below the list, whole, for as long as it
    // says it, and the list keeps its rows above it.
    function test_searchNoticeShowsBelowTheListWhileItLasts() {
        listDevices([{ "deviceName": "Sarvik Osprey" }]);
        createMainWindow();
        verify(!part("searchNotice").visible);
        var notice = "The device search left out 11 serial ports: the program may have no more than 64 files "
                     + "open at once. To list every module, raise that limit (for example with \"ulimit -n "
                     + "1024\" in the shell that starts the program) and start the program again.";
        deviceManager.searchNotice = notice;
        var text = part("searchNotice");
        tryVerify(function () { return text.visible; });
        compare(text.text, notice);
        verify(!text.truncated);
        var list = part("deviceList");
        var listBottom = list.mapToItem(null, 0, list.height).y;
        var noticeTop = text.mapToItem(null, 0, 0).y;
        verify(listBottom <= noticeTop, "the list reaches " + listBottom + ", the notice starts at " + noticeTop);
        verify(noticeTop + text.height <= window.height);
        compare(part("deviceList").count, 2);
        deviceManager.searchNotice = "";
        tryVerify(function () { return !text.visible; });
        var fullBottom = list.mapToItem(null, 0, list.height).y;
        verify(fullBottom > listBottom, "the list takes the room again");
    }

    function test_choosingAModuleActivatesItAndOpensItsApplications() {
        var devices = listDevices([{ "deviceName": "Sarvik Osprey" }, { "deviceName": "Sarvik Falcon" }]);
        createMainWindow();
        mouseClick(part("deviceRow2"));
        compare(deviceManager.activeDevice, devices[2]);
        var call = deviceManager.mockCalls.filter(function (c) { return c.name === "setDeviceActivatedAt"; })[0];
        compare(call.args, [2, true]);
        waitForStack();
        compare(pageStack().depth, 2);
        compare(part("appMenuHeading", currentPage()).text, "Sarvik Falcon");
        // The chosen row is highlighted while the menu is away.
        verify(devices[2].isDeviceActive);
    }

    // A module used with defaults in place of values it reported says so
    // once its applications show; one without opens no dialog.
    function test_choosingAModuleWithANoticeShowsIt_data() {
        return [
            { tag: "with a notice", notice: "The module reports detection-zone limits no module can have (1e+30 m "
                                            + "to 1e+38 m in steps of 1e-30 m): it is offered with the defaults "
                                            + "(0.4 m to 9.4 m in steps of 0.0514 m)." },
            { tag: "without", notice: "" }
        ];
    }
    function test_choosingAModuleWithANoticeShowsIt(data) {
        var devices = listDevices([{ "deviceName": "Sarvik Falcon", "mockModuleNotice": data.notice }]);
        createMainWindow();
        mouseClick(part("deviceRow1"));
        waitForStack();
        compare(pageStack().depth, 2);
        compare(deviceManager.activeDevice, devices[1]);
        if (data.notice === "") {
            verify(!part("dialogFrame").visible);
            return;
        }
        openedDialog();
        compare(part("dialogTitle").text, "Info");
        compare(part("dialogMessage").text, data.notice);
    }

    function test_clickWhileADeviceIsActiveDoesNothing() {
        listDevices([{ "deviceName": "Sarvik Osprey" }, { "deviceName": "Sarvik Falcon" }]);
        createMainWindow();
        var menu = currentPage();
        deviceManager.setDeviceActivatedAt(1, true);
        deviceManager.mockCalls = [];
        mouseClick(part("deviceRow2"));
        compare(deviceManager.mockCallCount("setDeviceActivatedAt"), 0);
        compare(pageStack().depth, 1);
        verify(menu.isDeviceMenu);
    }

    function test_playbackEntryAsksForARecording() {
        var devices = listDevices([{ "deviceName": "Sarvik Osprey" }]);
        devices[0].defaultLogPath = "/home/someone/sarvik";
        createMainWindow();
        var menu = currentPage();
        mouseClick(part("deviceRow0"));
        compare(deviceManager.activeDevice, devices[0]);
        compare(pageStack().depth, 1);
        var fileDialog = menu.recordingDialog;
        verify(fileDialog, "no file dialog");
        tryVerify(function () { return fileDialog.visible; });
        compare(fileDialog.title, "Select a recording");
        compare(fileDialog.nameFilters, ["sarvik_recording_meta.dat"]);
        compare(String(fileDialog.folder), "file:///home/someone/sarvik");
        fileDialog.close();
    }

    // The list model of the file dialog's own view (the dialog of Qt Quick
    // Dialogs that a program without widgets gets), found by its folder and
    // name filters below the dialog's content.
    function listingOf(fileDialog) {
        var items = [fileDialog.contentItem];
        while (items.length > 0) {
            var item = items.shift();
            if (!item)
                continue;
            var model = item.model;
            if (model && model.nameFilters !== undefined && model.folder !== undefined)
                return model;
            for (var i = 0; i < item.children.length; ++i)
                items.push(item.children[i]);
        }
        return null;
    }
    function filesListed(listing) {
        var names = [];
        for (var i = 0; i < listing.count; ++i) {
            if (!listing.isFolder(i))
                names.push(listing.get(i, "fileName"));
        }
        return names.sort();
    }
    function openRecordingDialog(logPath) {
        var devices = listDevices([]);
        devices[0].defaultLogPath = logPath;
        createMainWindow();
        var menu = currentPage();
        mouseClick(part("deviceRow0"));
        var fileDialog = menu.recordingDialog;
        verify(fileDialog, "no file dialog");
        tryVerify(function () { return fileDialog.visible; });
        return { menu: menu, dialog: fileDialog };
    }

    // A session folder holds the index file among data and parameter files:
    // the dialog lists the index file alone, the one file that opens.
    function test_recordingDialogListsOnlyTheIndexFile() {
        var folder = testFiles.makeFolder([
            "session/sarvik_recording_meta.dat", "session/sarvik_datafloat_0.dat",
            "session/sarvik_presence_single_1.dat", "session/sarvik_parameter_file.par",
            "session/sarvik_dax_recording.par", "session/sarvik_recording_meta_tmp.writing"]);
        verify(folder !== "", "no test folder");
        var fileDialog = openRecordingDialog(folder + "/session").dialog;
        var listing = null;
        // The view reads the folder in the background.
        tryVerify(function () {
            listing = listingOf(fileDialog);
            return listing && filesListed(listing).length > 0;
        }, 5000, "the dialog lists nothing");
        compare(filesListed(listing), ["sarvik_recording_meta.dat"]);
        fileDialog.close();
    }

    // Big enough for a session's names: a dialog window, not a 400-pixel box.
    function test_recordingDialogIsAUsableWindow() {
        var fileDialog = openRecordingDialog(testFiles.makeFolder([])).dialog;
        verify(fileDialog.width >= 800, "width " + fileDialog.width);
        verify(fileDialog.height >= 560, "height " + fileDialog.height);
        fileDialog.close();
    }

    // The view of the dialog's listing (its columns' owner), found as the
    // listing is.
    function listViewOf(fileDialog) {
        var items = [fileDialog.contentItem];
        while (items.length > 0) {
            var item = items.shift();
            if (!item)
                continue;
            if (typeof item.resizeColumnsToContents === "function")
                return item;
            for (var i = 0; i < item.children.length; ++i)
                items.push(item.children[i]);
        }
        return null;
    }
    // The texts of the view's cells that are cut short.
    // The visible texts of the view's cells, and those of them cut short.
    function textsOf(view, cutShortOnly) {
        var found = [];
        var items = [view];
        while (items.length > 0) {
            var item = items.shift();
            if (item.visible && typeof item.text === "string" && item.text !== ""
                && (!cutShortOnly || item.truncated === true))
                found.push(item.text);
            for (var i = 0; i < item.children.length; ++i)
                items.push(item.children[i]);
        }
        return found;
    }
    function cutShort(view) {
        return textsOf(view, true);
    }
    // Waits until the dialog shows the folder's rows, the names given among
    // them (the folder's name changes before its rows do, and a folder that
    // lists as many rows as the one before changes no count), and then
    // until none of its cells is cut short.
    function waitForColumnsThatFit(fileDialog, folder, names) {
        var view = null;
        var listing = null;
        tryVerify(function () {
            view = listViewOf(fileDialog);
            listing = listingOf(fileDialog);
            if (!view || !listing || String(listing.folder) !== "file://" + folder || listing.count !== names.length)
                return false;
            var shown = textsOf(view, false);
            return names.every(function (name) { return shown.indexOf(name) >= 0; });
        }, 5000, "the dialog does not list " + folder);
        // However long the dialog takes to lay its rows out, they come out
        // whole; a cell once cut short stays so.
        tryVerify(function () { return cutShort(view).length === 0; }, 5000,
                  "cut short in " + folder + ": " + cutShort(view).join(", "));
    }

    // Sessions as the recorder names them, each with an index file of
    // 115 kB: the names and sizes show whole, in the log folder and in a
    // session's folder. The columns took the widths of the first rows the
    // dialog laid out, or of their titles where it had laid none out yet:
    // "sarvik_recor..." and "115...". A log folder of one session lists as
    // many rows as the session's folder, whose index file's size ("888888")
    // needs more room than the session folder's: its columns kept the log
    // folder's widths.
    function test_recordingDialogColumnsFitWhatTheyShow_data() {
        return [{ "tag": "three sessions", "count": 3, "bytes": 115000 },
                { "tag": "one session", "count": 1, "bytes": 888888 }];
    }
    function test_recordingDialogColumnsFitWhatTheyShow(data) {
        var sessions = ["sarvik_recording_20240101_120000_1a0b2257-c959-4711-a61b-4c4fc307cfe1",
                        "sarvik_recording_20240102_080000_5e1d03aa-7c14-4b8e-9f02-d1c3a9e4b771",
                        "sarvik_recording_20240103_221500_c0ffee00-1234-4abc-8def-0123456789ab"].slice(0, data.count);
        var logFolder = testFiles.makeFolder(sessions.map(function (session) {
            return session + "/sarvik_recording_meta.dat";
        }), data.bytes);
        verify(logFolder !== "", "no test folder");
        var fileDialog = openRecordingDialog(logFolder).dialog;
        waitForColumnsThatFit(fileDialog, logFolder, sessions);
        var session = sessions[sessions.length - 1];
        fileDialog.folder = "file://" + logFolder + "/" + session;
        waitForColumnsThatFit(fileDialog, logFolder + "/" + session, ["sarvik_recording_meta.dat"]);
        fileDialog.folder = "file://" + logFolder;
        waitForColumnsThatFit(fileDialog, logFolder, sessions);
        fileDialog.close();
    }

    // The dialog opens in the log folder first, then where the user was last:
    // in the folder of the recording opened, or where a cancelled dialog was.
    function test_recordingDialogOpensInTheLastFolderUsed() {
        var logFolder = testFiles.makeFolder(["sarvik_recording_meta.dat"]);
        var elsewhere = testFiles.makeFolder(["a/sarvik_recording_meta.dat", "b/sarvik_recording_meta.dat"]);
        var opened = openRecordingDialog(logFolder);
        var fileDialog = opened.dialog;
        compare(String(fileDialog.folder), "file://" + logFolder);

        fileDialog.folder = "file://" + elsewhere + "/a";
        fileDialog.clearSelection();
        verify(fileDialog.addSelection("file://" + elsewhere + "/a/sarvik_recording_meta.dat"));
        fileDialog.accept();
        compare(deviceManager.activeDevice.mockCalls.filter(function (c) {
            return c.name === "setRecordingUrl";
        })[0].args, ["file://" + elsewhere + "/a/sarvik_recording_meta.dat"]);
        waitForStack();
        window.goBack();
        waitForStack();
        mouseClick(part("deviceRow0"));
        tryVerify(function () { return fileDialog.visible; });
        compare(String(fileDialog.folder), "file://" + elsewhere + "/a");

        fileDialog.folder = "file://" + elsewhere + "/b";
        fileDialog.reject();
        verify(!deviceManager.activeDevice);
        mouseClick(part("deviceRow0"));
        tryVerify(function () { return fileDialog.visible; });
        compare(String(fileDialog.folder), "file://" + elsewhere + "/b");
        fileDialog.close();
    }

    // The dialog's own parts, below its content: its path box (the text
    // field over its list) and a button by its text.
    function dialogPart(fileDialog, matches) {
        var items = [fileDialog.contentItem];
        while (items.length > 0) {
            var item = items.shift();
            if (!item)
                continue;
            if (matches(item))
                return item;
            for (var i = 0; i < item.children.length; ++i)
                items.push(item.children[i]);
        }
        return null;
    }
    function pathFieldOf(fileDialog) {
        return dialogPart(fileDialog, function (item) {
            return typeof item.doAccept === "function";
        });
    }
    function buttonOf(fileDialog, text) {
        return dialogPart(fileDialog, function (item) {
            return item.text === text && item.pressed !== undefined && item.visible;
        });
    }

    // However the user gives the dialog the recording (the name it shows
    // in a session's folder, a name typed relative to the folder shown or
    // whole, as a path or a URL), the file the dialog names is the file
    // opened. The dialog shows the index file's name in the box below its
    // list; an Open or Enter with no file clicked handed over no file at all
    // ("no such file exists"), and a typed name relative to the folder
    // shown, or a URL, sent the dialog to a folder below the program's
    // working folder. A name that is not there is handed over as it is, for
    // the device to refuse.
    // Waits until the dialog lists the folder it shows.
    function waitForListing(fileDialog) {
        tryVerify(function () {
            var listing = listingOf(fileDialog);
            return listing && String(listing.folder) === String(fileDialog.folder)
                    && listing.status === FolderListModel.Ready;
        }, 5000, "the dialog does not list " + fileDialog.folder);
    }

    function test_recordingDialogOpensTheFileItNames_data() {
        var index = "sarvik_recording_meta.dat";
        var session = "sess ion \u00e9";
        var inSession = session + "/" + index;
        return [
            { tag: "clicked, Open", folder: session, select: true, accept: "Open", file: inSession },
            { tag: "the name shown, Open", folder: session, accept: "Open", file: inSession },
            { tag: "the name shown, Enter in the list", folder: session, accept: "Enter in the list",
              file: inSession },
            { tag: "the name shown, Enter in the path box", folder: session, accept: "Enter", file: inSession },
            { tag: "typed whole, Enter", folder: "plain", typed: "LOG/" + inSession, accept: "Enter",
              file: inSession },
            { tag: "typed relative to the folder, Enter", folder: "", typed: inSession, accept: "Enter",
              file: inSession },
            { tag: "typed relative to the folder, Open", folder: "", typed: inSession, accept: "Open",
              file: inSession },
            { tag: "typed in the session's folder, Enter", folder: session, typed: index, accept: "Enter",
              file: inSession },
            { tag: "a session's folder typed, Enter", folder: "", typed: session, accept: "Enter", file: inSession },
            { tag: "typed up and down, Enter", folder: "plain", typed: "../" + session + "/./" + index,
              accept: "Enter", file: inSession },
            { tag: "typed whole with a slash after it, Enter", folder: "plain", typed: "LOG/" + inSession + "/",
              accept: "Enter", file: inSession },
            { tag: "a URL typed, percent-encoded, Enter", folder: "plain",
              typed: "file://LOG/sess%20ion%20%C3%A9/" + index, accept: "Enter", file: inSession },
            { tag: "a URL typed, percent-encoded, Open", folder: "plain",
              typed: "file://LOG/sess%20ion%20%C3%A9/" + index, accept: "Open", file: inSession },
            { tag: "a name not there, Open", folder: "", typed: "no such.dat", accept: "Open", file: "no such.dat" },
            { tag: "the name shown where it is not, Open", folder: "plain", accept: "Open", file: "plain/" + index }
        ];
    }
    function test_recordingDialogOpensTheFileItNames(data) {
        var logFolder = testFiles.makeFolder(["sess ion \u00e9/sarvik_recording_meta.dat", "plain/notes.txt"]);
        verify(logFolder !== "", "no test folder");
        var fileDialog = openRecordingDialog(logFolder).dialog;
        var device = deviceManager.activeDevice;
        var folder = logFolder + (data.folder !== "" ? "/" + data.folder : "");
        fileDialog.folder = "file://" + folder;
        waitForListing(fileDialog);
        var view = listViewOf(fileDialog);
        var field = pathFieldOf(fileDialog);
        verify(field, "no path box");
        // A click on the first row chooses it; a double click on a folder
        // leaves the keyboard on the first row of the folder it opens, which
        // it does not choose.
        if (data.select || data.accept === "Enter in the list")
            view.currentRow = 0;
        if (data.select)
            view.selection.select(0);
        if (data.typed !== undefined)
            field.text = data.typed.replace("LOG", logFolder);
        if (data.accept === "Open") {
            mouseClick(buttonOf(fileDialog, "Open"));
        } else {
            (data.accept === "Enter" ? field : view).forceActiveFocus();
            var dialogWindow = fileDialog.contentItem.Window.window;
            dialogWindow.requestActivate();
            tryVerify(function () { return dialogWindow.active; }, 5000, "the dialog's window takes no keys");
            keyClick(Qt.Key_Return);
        }
        tryVerify(function () { return !fileDialog.visible; }, 5000,
                  "the dialog stays open, in " + fileDialog.folder + ", its path box holding " + field.text);
        compare(device.mockCalls.filter(function (c) {
            return c.name === "setRecordingUrl";
        }).map(function (c) { return c.args; }), [["file://" + logFolder + "/" + data.file]]);
    }

    // A folder without a recording typed into the path box, or a name that
    // is not there, takes the dialog to that folder, or to the folder the
    // name would be in, relative to the folder shown; it opens nothing. It
    // went to a folder below the program's working folder.
    function test_recordingDialogGoesToTheFolderTyped_data() {
        return [
            { tag: "a folder", typed: "plain", folder: "plain" },
            { tag: "a folder with a slash after it", typed: "plain/", folder: "plain" },
            { tag: "a name not there", typed: "plain/no such.dat", folder: "plain" },
            { tag: "a URL of a folder", typed: "file://LOG/pl%61in", folder: "plain" }
        ];
    }
    function test_recordingDialogGoesToTheFolderTyped(data) {
        var logFolder = testFiles.makeFolder(["sess ion \u00e9/sarvik_recording_meta.dat", "plain/notes.txt"]);
        verify(logFolder !== "", "no test folder");
        var fileDialog = openRecordingDialog(logFolder).dialog;
        var device = deviceManager.activeDevice;
        waitForListing(fileDialog);
        var field = pathFieldOf(fileDialog);
        verify(field, "no path box");
        field.text = data.typed.replace("LOG", logFolder);
        field.forceActiveFocus();
        var dialogWindow = fileDialog.contentItem.Window.window;
        dialogWindow.requestActivate();
        tryVerify(function () { return dialogWindow.active; }, 5000, "the dialog's window takes no keys");
        keyClick(Qt.Key_Return);
        var folder = "file://" + logFolder + "/" + data.folder;
        tryVerify(function () { return String(fileDialog.folder) === folder; }, 5000,
                  "the dialog is in " + fileDialog.folder + ", not in " + folder);
        verify(fileDialog.visible);
        verify(device.mockCallNames().indexOf("setRecordingUrl") < 0, "a recording opened");
        fileDialog.close();
    }

    function test_recordingAcceptedOpensTheApplications() {
        var devices = listDevices([{ "deviceName": "Sarvik Osprey" }]);
        createMainWindow();
        var menu = currentPage();
        mouseClick(part("deviceRow0"));
        menu.recordingDialog.close();
        menu.openRecording("file:///tmp/rec/sarvik_recording_meta_1.dat");
        var opened = devices[0].mockCalls.filter(function (c) { return c.name === "setRecordingUrl"; });
        compare(opened.length, 1);
        compare(opened[0].args, ["file:///tmp/rec/sarvik_recording_meta_1.dat"]);
        waitForStack();
        compare(pageStack().depth, 2);
        compare(deviceManager.activeDevice, devices[0]);
        // The playback bar is loaded for the recording, and shows over application pages only.
        verify(part("playbackBar").active);
        verify(!part("playbackBar").visible);
    }

    // A recording that plays without values of its parameter file says so once it is open.
    function test_recordingAcceptedWithANoticeShowsIt() {
        var devices = listDevices([{ "deviceName": "Sarvik Osprey" }]);
        devices[0].mockRecordingNotice = "The recording's parameter file holds values no module can have (ZoneSpan): "
                                         + "it plays with defaults in their place.";
        createMainWindow();
        var menu = currentPage();
        mouseClick(part("deviceRow0"));
        menu.recordingDialog.close();
        menu.openRecording("file:///tmp/rec/sarvik_recording_meta_1.dat");
        waitForStack();
        compare(pageStack().depth, 2);
        compare(deviceManager.activeDevice, devices[0]);
        openedDialog();
        compare(part("dialogTitle").text, "Info");
        compare(part("dialogMessage").text, devices[0].mockRecordingNotice);
    }

    function test_recordingAcceptedWithoutANoticeShowsNoDialog() {
        listDevices([{ "deviceName": "Sarvik Osprey" }]);
        createMainWindow();
        var menu = currentPage();
        mouseClick(part("deviceRow0"));
        menu.recordingDialog.close();
        menu.openRecording("file:///tmp/rec/sarvik_recording_meta_1.dat");
        waitForStack();
        verify(!part("dialogFrame").visible);
    }

    // A recording chosen after the playback entry was released activates it again.
    function test_recordingAcceptedWithoutTheActivePlaybackEntryActivatesIt() {
        var devices = listDevices([{ "deviceName": "Sarvik Osprey" }]);
        createMainWindow();
        var menu = currentPage();
        menu.openRecording("file:///tmp/rec/sarvik_recording_meta_1.dat");
        compare(deviceManager.activeDevice, devices[0]);
        compare(devices[0].mockCallNames(), ["setRecordingUrl"]);
    }

    function test_recordingRefusedReportsTheErrorAndReleasesTheDevice() {
        var devices = listDevices([{ "deviceName": "Sarvik Osprey" }]);
        devices[0].mockRecordingAccepted = false;
        devices[0].mockRecordingError = "no data files in the session";
        createMainWindow();
        var menu = currentPage();
        mouseClick(part("deviceRow0"));
        menu.recordingDialog.close();
        menu.openRecording("file:///tmp/rec/sarvik_recording_meta_1.dat");
        verify(!deviceManager.activeDevice);
        openedDialog();
        compare(part("dialogTitle").text, "Error");
        compare(part("dialogMessage").text, "Failed to open recording:\nno data files in the session");
        compare(pageStack().depth, 1);
    }

    function test_recordingCancelledLeavesNoActiveDevice() {
        listDevices([{ "deviceName": "Sarvik Osprey" }]);
        createMainWindow();
        var menu = currentPage();
        mouseClick(part("deviceRow0"));
        verify(deviceManager.activeDevice);
        menu.recordingDialog.close();
        menu.cancelRecording();
        verify(!deviceManager.activeDevice);
        compare(pageStack().depth, 1);
    }

    function test_returningToTheMenuReleasesTheDevice() {
        listDevices([{ "deviceName": "Sarvik Osprey" }]);
        createMainWindow();
        mouseClick(part("deviceRow1"));
        waitForStack();
        verify(deviceManager.activeDevice);
        window.goBack();
        waitForStack();
        verify(!deviceManager.activeDevice);
        verify(currentPage().isDeviceMenu);
    }
}
