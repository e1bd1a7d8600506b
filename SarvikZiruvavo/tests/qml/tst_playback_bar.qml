// The playback bar over an application page of a recording: what it shows,
// what reaches the player, and what a pause, a resume and a start do to the
// charts of the pages a recording plays in.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import "qrc:/js/controls.js" as Controls

ShellTestCase {
    name: "PlaybackBar"

    // A recording of 1 h 2 min 3 s open in the playback device, its
    // application page shown (a stand-in page, or the one at pageUrl).
    function openRecording(properties, pageUrl) {
        var values = { "mockSupportedApps": 0x10, "mockDeviceTypeId": 6, "deviceType": "Playback",
                       "playbackDuration": 3723000, "playbackPosition": 61000, "playbackState": 1,
                       "playbackLoopModeEnabled": true, "playbackMetaString": "Started: 2024-01-01T00:00:00\n",
                       "playbackParams": "RangeVec = {0.2, 9.4};\n" };
        for (var name in properties)
            values[name] = properties[name];
        var devices = listDevices([values]);
        createMainWindow();
        deviceManager.setDeviceActivatedAt(1, true);
        devices[1].setDeviceAppActivatedAt(0, true);
        pageStack().push("qrc:///qml/AppMenu.qml", {}, StackView.Immediate);
        pageStack().push(pageUrl || Qt.resolvedUrl("stubs/ChartPage.qml"), {}, StackView.Immediate);
        var loader = part("playbackBar");
        tryVerify(function () { return loader.status === Loader.Ready && loader.visible; }, 5000, "no playback bar");
        var device = devices[1];
        device.mockPlaybackWrites = [];
        return { "device": device, "bar": loader.item };
    }
    // Brings the mouse over the bar, which then shows its controls.
    function expand(bar) {
        mouseMove(bar, 40, 3);
        tryVerify(function () { return bar.height === bar.fullHeight; }, 5000, "the bar does not expand");
        tryVerify(function () { return part("playbackControls", bar).opacity === 1; });
    }
    function writes(device, name) {
        return device.mockPlaybackWrites.filter(function (w) { return w[0] === name; })
                .map(function (w) { return w[1]; });
    }

    function test_barShowsOnlyOverApplicationPages() {
        var opened = openRecording();
        verify(part("playbackBar").visible);
        pageStack().push("qrc:///qml/PresenceAppSettings.qml", {}, StackView.Immediate);
        verify(!part("playbackBar").visible, "not over the settings page");
    }

    function test_thinStripUntilTheMouseComes() {
        var bar = openRecording().bar;
        compare(bar.height, bar.thinHeight);
        verify(!part("playbackControls", bar).visible);
        expand(bar);
        mouseMove(part("pageStack"), 300, 500);
        tryVerify(function () { return bar.height === bar.thinHeight; }, 5000, "the bar does not collapse");
    }

    function test_timeText() {
        var opened = openRecording();
        compare(part("timeText", opened.bar).text, "01:01 / 1:02:03");
        opened.device.mockAdvancePlayback(3599000);
        compare(part("timeText", opened.bar).text, "59:59 / 1:02:03");
    }

    function test_playPause() {
        var opened = openRecording();
        var bar = opened.bar;
        expand(bar);
        var button = part("playButton", bar);
        compare(button.character, "\uf04c", "pause while playing");
        clickItem(button);
        compare(opened.device.playbackState, 2);
        compare(button.character, "\uf04b");
        clickItem(button);
        compare(opened.device.playbackState, 1);
        // Stopped at the end: it starts again from 0, position first.
        opened.device.playbackState = 0;
        opened.device.mockPlaybackWrites = [];
        clickItem(button);
        compare(opened.device.mockPlaybackWrites, [["playbackPosition", 0], ["playbackState", 1]]);
    }

    function test_loopAndSpeedReachThePlayer() {
        var opened = openRecording();
        var bar = opened.bar;
        expand(bar);
        clickItem(part("loopButton", bar));
        compare(opened.device.playbackLoopModeEnabled, false);
        clickItem(part("loopButton", bar));
        compare(opened.device.playbackLoopModeEnabled, true);
        var speed = part("speedSlider", bar);
        compare(speed.value, 1);
        compare(speed.from, 0.1);
        compare(speed.to, 20);
        compare(speed.labelText, "1.0 x");
        // Dragging changes the rate on the way, before the release.
        var handleY = speed.topPadding + speed.availableHeight / 2;
        mousePress(speed, speed.leftPadding + 2, handleY);
        mouseMove(speed, speed.width / 2, handleY);
        tryVerify(function () { return writes(opened.device, "playbackRate").length > 0; }, 5000,
                  "no rate while dragging");
        verify(speed.pressed);
        var during = opened.device.playbackRate;
        verify(during > 5 && during < 15, "rate " + during);
        mouseMove(speed, speed.width - 4, handleY);
        mouseRelease(speed, speed.width - 4, handleY);
        verify(opened.device.playbackRate >= 19.5, "rate " + opened.device.playbackRate);
        speed.value = 0.30000000000000004;
        compare(opened.device.playbackRate, 0.3);
    }

    function test_endOfARecordingThatDoesNotLoop() {
        var opened = openRecording({ "playbackLoopModeEnabled": false });
        // The player's last position report lies a little past the end.
        opened.device.mockAdvancePlayback(3723400);
        tryCompare(opened.device, "playbackState", 0, 5000, "stopped");
        compare(writes(opened.device, "playbackPosition"), [3723000], "parked at the end");
    }

    // An Apply plays a recording that the bar parked at its end from its
    // start again, without the bar. At a high speed the whole pass lies
    // between two of the device's position reports, which both say the end:
    // the slider never moves, and the recording stops there all the same,
    // with the play icon, and play starts it again.
    function test_aPassBetweenTwoPositionReportsStopsAtItsEnd() {
        var opened = openRecording({ "playbackLoopModeEnabled": false });
        opened.device.mockAdvancePlayback(3723400);
        tryCompare(opened.device, "playbackState", 0, 5000, "stopped");
        compare(opened.device.playbackPosition, 3723000, "parked at the end");
        var slider = part("positionSlider", opened.bar);
        compare(slider.value, 1);
        opened.device.mockPlaybackWrites = [];

        opened.device.playbackState = 1; // the configure plays the recording
        opened.device.mockAdvancePlayback(3723000);
        tryCompare(opened.device, "playbackState", 0, 5000, "stopped after the Apply's pass");
        compare(opened.device.playbackPosition, 3723000, "parked at the end");
        compare(writes(opened.device, "playbackState"), [1, 0]);
        expand(opened.bar);
        compare(part("playButton", opened.bar).character, "\uf04b", "play");
        opened.device.mockPlaybackWrites = [];
        clickItem(part("playButton", opened.bar));
        compare(opened.device.mockPlaybackWrites, [["playbackPosition", 0], ["playbackState", 1]]);
    }

    // A recording that ended without looping keeps its last picture on the
    // charts, the position parked at its end, until the user plays again.
    function test_endOfARecordingKeepsTheLastPicture() {
        var opened = openRecording({ "playbackLoopModeEnabled": false }, "qrc:///qml/PresenceApp.qml");
        var app = opened.device.activeDeviceApp;
        var chart = part("distanceChart", currentPage());
        app.state = 1; // presence
        for (var i = 0; i < 5; ++i) {
            app.mockTimestamp = Date.now() - 5000 + 1000 * i;
            app.objectDistance = 1 + 0.1 * i;
        }
        var drawn = chart.points.length;
        verify(drawn > 0, "nothing drawn");
        opened.device.mockAdvancePlayback(3723400);
        tryCompare(opened.device, "playbackState", 0, 5000, "stopped");
        compare(writes(opened.device, "playbackPosition"), [3723000], "parked at the end");
        compare(chart.points.length, drawn, "the last picture stays");
        expand(opened.bar);
        clickItem(part("playButton", opened.bar));
        compare(opened.device.playbackState, 1);
        compare(chart.points.length, 0, "playing again starts anew");
    }

    // So does the movement window of a respiration recording.
    function test_endOfARecordingKeepsTheMovementWindowsPicture() {
        var opened = openRecording({ "mockSupportedApps": 0x20, "playbackLoopModeEnabled": false },
                                   "qrc:///qml/AdultRespirationApp.qml");
        var page = currentPage();
        var window = page.movementWindow;
        verify(window, "no movement window");
        page.options.toggleWindow("movement");
        var app = opened.device.activeDeviceApp;
        app.state = 1; // movement
        app.mockMovement(1, 2, [10, 20], [30, 40]);
        var bars = part("movementBars", window.contentItem);
        tryVerify(function () { return bars.slowChart.points.length === 2; });
        opened.device.mockAdvancePlayback(3723400);
        tryCompare(opened.device, "playbackState", 0, 5000, "stopped");
        compare(bars.slowChart.points.length, 2, "the last picture stays");
        window.visible = false;
    }

    // A recording whose files went while it played: the player stops by
    // itself, the bar offers to play again, and the user is told why.
    function test_aRecordingThatCanNoLongerBeReadStopsAndSaysWhy() {
        var opened = openRecording();
        expand(opened.bar);
        opened.device.playbackState = 0;
        opened.device.playbackFailed("the recording cannot be opened: /r/sarvik_recording_meta.dat");
        openedDialog();
        compare(part("dialogTitle").text, "Error");
        compare(part("dialogMessage").text,
                "Playback stopped: the recording cannot be opened: /r/sarvik_recording_meta.dat");
        compare(part("playButton", opened.bar).character, "\uf04b", "play");
        clickItem(part("dialogOkButton"));
        tryVerify(function () { return !part("dialog").visible; });
        verify(part("playbackBar").visible, "the page stays");
    }

    // Every chart of a page (and of its movement window) that holds
    // something: its entries, or a heat map's frames.
    function chartsBelow(item, found) {
        var charts = found || [];
        if (item.points !== undefined && typeof item.addPoint === "function" && item.points.length > 0)
            charts.push({ "name": item.objectName, "chart": item, "count": item.points.length,
                          "x": item.points[item.points.length - 1].x });
        if (item.canvas && typeof item.canvas.frameCount === "function" && item.canvas.frameCount() > 0)
            charts.push({ "name": item.objectName, "map": item.canvas, "count": item.canvas.frameCount() });
        for (var i = 0; i < item.children.length; ++i)
            chartsBelow(item.children[i], charts);
        return charts;
    }
    function feedPresence(app) {
        app.state = 1; // presence
        for (var i = 0; i < 5; ++i) {
            app.mockTimestamp = Date.now() - 5000 + 1000 * i;
            app.objectDistance = 1 + 0.1 * i;
            app.mockMovement(10 * i, 20 * i, [10, 20, 30], [30, 40, 50]);
        }
    }
    function feedAdult(app) {
        app.state = 0; // breathing
        app.detectionCount = 2;
        app.breathingDistance = 1.1;
        for (var i = 0; i < 5; ++i) {
            app.mockTimestamp = Date.now() - 5000 + 1000 * i;
            app.rpm = 12 + i;
            app.objectMovement = 0.5 * i;
            app.objectDistance = 1 + 0.1 * i;
            app.rcs = -20 + i;
            app.mockMovement(10 * i, 20 * i, [10, 20, 30], [30, 40, 50]);
            app.normalizedMovementSlowFastListChanged([-20, 0, 5], [5, 30, 2]);
        }
        app.hypnogramChanged([1, 4]);
    }
    function feedRawRadar(app) {
        currentPage().rangeBins.phaseChart.selectedIndex = 1;
        currentPage().rangeBins.amplitudeChart.selectedIndex = 2;
        for (var i = 0; i < 5; ++i)
            app.rawBasebandReceived(i, 0.05, 0.4, [1, 2, 3 + i, 4], [0.1, 0.2, 3.0, -3.0]);
    }

    // A pause keeps what every chart of a recording's page shows, and a
    // resume goes on from it: the time charts' clock stood while the
    // recording did not play, so their entries lie where they were drawn.
    function test_pauseAndResumeKeepEveryChart_data() {
        var movement = ["fastBars", "fastHeatMap", "slowBars", "slowHeatMap"];
        return [
            { tag: "presence", mask: 0x10, page: "PresenceApp.qml", feed: feedPresence,
              charts: ["distanceChart", "movementHistoryChart"].concat(movement) },
            // With the movement window, normalised lists included.
            { tag: "adult respiration", mask: 0x20, page: "AdultRespirationApp.qml", feed: feedAdult,
              charts: ["distanceChart", "movementHistoryChart", "patternChart", "rcsChart", "rpmChart",
                       "sleepChart"].concat(movement, movement) },
            { tag: "raw radar", mask: 0x100, page: "DAXApp.qml", feed: feedRawRadar,
              charts: ["amplitudeChart", "historyHeatMap", "phaseChart", "singleBinChart"] }
        ];
    }
    function test_pauseAndResumeKeepEveryChart(data) {
        deviceManager.hasSleepAnalysisPlugin = true;
        var opened = openRecording({ "mockSupportedApps": data.mask, "supportsVitalSignsData": true,
                                     "supportsNormalizedMovementList": true }, "qrc:///qml/" + data.page);
        var page = currentPage();
        if (page.movementWindow)
            page.options.toggleWindow("movement");
        data.feed(opened.device.activeDeviceApp);
        var windowContent = page.movementWindow ? page.movementWindow.contentItem : null;
        var charts = [];
        // Lists and frames show on the display ticks.
        var expected = data.charts.slice().sort().join(" ");
        var drawn = "";
        for (var waited = 0; waited <= 5000 && drawn !== expected; waited += 50) {
            wait(50);
            charts = chartsBelow(page, windowContent ? chartsBelow(windowContent) : []);
            drawn = charts.map(function (c) { return c.name; }).sort().join(" ");
        }
        compare(drawn, expected, "the charts that hold something");

        var pausedAt = Date.now();
        opened.device.playbackState = 2;
        var pausedBy = Date.now();
        wait(300);
        var resumedAt = Date.now();
        opened.device.playbackState = 1;
        var resumedBy = Date.now();
        charts.forEach(function (entry) {
            if (entry.map) {
                compare(entry.map.frameCount(), entry.count, entry.name + ": frames kept");
                return;
            }
            var points = entry.chart.points;
            compare(points.length, entry.count, entry.name + ": entries kept");
            if (!(entry.chart.history > 0))
                return;
            // Moved by the time the clock stood, as the chart measured it.
            var moved = points[points.length - 1].x - entry.x;
            verify(moved >= resumedAt - pausedBy && moved <= resumedBy - pausedAt,
                   entry.name + " moved by " + moved + " ms");
        });
        if (page.movementWindow)
            page.movementWindow.visible = false;
    }

    // A recording whose application is configured again while paused plays
    // from its start: its charts start anew.
    function test_configuredWhilePausedStartsAnew() {
        var opened = openRecording({ "playbackState": 2 }, "qrc:///qml/PresenceApp.qml");
        feedPresence(opened.device.activeDeviceApp);
        var chart = part("distanceChart", currentPage());
        var drawn = chart.points.length;
        verify(drawn > 0, "nothing drawn");
        opened.device.activeDeviceApp.initializing();
        compare(chart.points.length, drawn, "a recording is not reset by its application's configure alone");
        opened.device.playbackState = 1;
        compare(chart.points.length, 0);
    }

    function test_endOfALoopingRecordingGoesOn() {
        var opened = openRecording({ "playbackLoopModeEnabled": true });
        opened.device.mockAdvancePlayback(3723400);
        wait(50);
        compare(opened.device.playbackState, 1);
        compare(writes(opened.device, "playbackPosition"), []);
    }

    function test_pressAndReleaseSeek() {
        var opened = openRecording({ "playbackState": 2 });
        var bar = opened.bar;
        expand(bar);
        var slider = part("positionSlider", bar);
        var y = slider.topPadding + slider.availableHeight / 2;
        var x = slider.leftPadding + slider.availableWidth / 4;
        mousePress(slider, x, y);
        tryVerify(function () { return writes(opened.device, "playbackPosition").length > 0; });
        var pressed = writes(opened.device, "playbackPosition");
        compare(pressed.length, 1, "a press seeks");
        verify(Math.abs(pressed[0] - 3723000 / 4) < 3723000 / 50, "position " + pressed[0]);
        // While pressed the text follows the slider, not the player.
        opened.device.mockAdvancePlayback(0);
        compare(part("timeText", bar).text, Controls.positionText(pressed[0], 3723000));
        mouseRelease(slider, x, y);
        tryVerify(function () { return writes(opened.device, "playbackPosition").length === 2; }, 5000,
                  "and so does a release");
        compare(opened.device.playbackState, 2, "a click leaves a paused recording paused");
    }

    function test_dragPausesAndResumes() {
        var opened = openRecording();
        var bar = opened.bar;
        expand(bar);
        var slider = part("positionSlider", bar);
        var y = slider.topPadding + slider.availableHeight / 2;
        mousePress(slider, slider.leftPadding + 20, y);
        compare(opened.device.playbackState, 1, "a short press is no drag yet");
        tryVerify(function () { return opened.device.playbackState === 2; }, 5000, "a held press pauses");
        mouseMove(slider, slider.width / 2, y);
        // The player's position updates do not move the dragged slider.
        opened.device.mockAdvancePlayback(100);
        verify(slider.value > 0.4, "value " + slider.value);
        mouseRelease(slider, slider.width / 2, y);
        tryCompare(opened.device, "playbackState", 1, 5000, "playing again after the drag");
        compare(writes(opened.device, "playbackState"), [2, 1]);
    }

    function test_infoShowsTheRecordingAndItsParameters() {
        var opened = openRecording();
        expand(opened.bar);
        clickItem(part("infoButton", opened.bar));
        var help = part("help");
        tryVerify(function () { return help.isOpen; });
        compare(part("helpTitle").text, "META INFO");
        compare(part("helpText").text, "[RECORDING]\n\nStarted: 2024-01-01T00:00:00\n\n[PARAMETER FILE]\n\n"
                + "RangeVec = {0.2, 9.4};\n");
    }
}
