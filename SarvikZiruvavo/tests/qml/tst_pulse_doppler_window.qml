// The pulse-Doppler window over the mock device manager: what it asks of the
// device, when it shows what came, and its surfaces as they are drawn, read
// back from the window's picture. Apart from the other page tests: a window
// of 3-D graphs that shows holds the event loop for a while when it first
// draws and when it goes, and the timers of a test after it would be off.
import QtQuick 2.15
import QtTest 1.15
import QtDataVisualization 1.2
import "qrc:/js/global.js" as Global

ShellTestCase {
    id: testCase
    name: "PulseDopplerWindow"
    visible: true
    width: 820
    height: 960

    Item {
        id: stage
        width: 800
        height: 940
    }

    function activate(mask, properties) {
        var values = properties || {};
        values.mockSupportedApps = mask;
        listDevices([values]);
        deviceManager.setDeviceActivatedAt(1, true);
        var device = deviceManager.activeDevice;
        device.setDeviceAppActivatedAt(0, true);
        verify(device.activeDeviceApp, "no application");
        return device;
    }
    function openPage(name) {
        var component = Qt.createComponent("qrc:/qml/" + name);
        compare(component.status, Component.Ready, component.errorString());
        var page = createTemporaryObject(component, stage, { "width": stage.width, "height": stage.height });
        verify(page, "no page " + name);
        return page;
    }

    // A pulse-Doppler map as the module sends one: 8 range rows of 32
    // Doppler bins within the detection zone (0 to 1 m), a peak of 10 dB in
    // a floor of -45 dB.
    ListModel {
        id: pulseDopplerMap
        Component.onCompleted: {
            for (var row = 0; row < 8; ++row) {
                for (var bin = -16; bin < 16; ++bin)
                    append({ "distance": 0.1 + row * 0.1, "doppler": bin * 0.6,
                             "power": row === 3 && bin === 2 ? 10 : -45 });
            }
        }
    }
    Component {
        id: pulseDopplerProxy
        ItemModelSurfaceDataProxy {
            itemModel: pulseDopplerMap
            rowRole: "distance"
            columnRole: "doppler"
            xPosRole: "doppler"
            yPosRole: "power"
            zPosRole: "distance"
        }
    }
    // The surfaces in the window the control panel opens: each is drawn
    // whole within its section (nothing touches its bottom edge, where the
    // axis titles were cut off) and coloured by height through the viridis
    // ramp (its peak green to yellow, not the theme's grey).
    function test_pulseDopplerSurfacesFitAndAreColoured() {
        activate(0x20);
        var page = openPage("AdultRespirationApp.qml");
        var window = page.pulseDopplerWindow;
        page.options.toggleWindow("pulseDoppler");
        var hex = String(Global.colorSecondaryPurple);
        var background = { "r": parseInt(hex.substr(1, 2), 16) / 255, "g": parseInt(hex.substr(3, 2), 16) / 255,
                           "b": parseInt(hex.substr(5, 2), 16) / 255 };
        function near(a, b) {
            return Math.abs(a - b) < 0.03;
        }
        [window.slowSurface, window.fastSurface].forEach(function (surface) {
            // The series takes the proxy over, and deletes it.
            var proxy = pulseDopplerProxy.createObject(null);
            surface.series.dataProxy = proxy;
            tryVerify(function () { return proxy.rowCount === 8; });
            // The window's picture, and where the surface lies in it.
            var area = surface.mapToItem(window.contentItem, 0, 0, surface.width, surface.height);
            var left = Math.round(area.x);
            var top = Math.round(area.y);
            var right = left + Math.floor(area.width);
            var bottom = top + Math.floor(area.height);
            var image = null;
            var yellow = false;
            tryVerify(function () {
                image = grabImage(window.contentItem);
                for (var y = top; y < bottom && !yellow; y += 2) {
                    for (var x = left; x < right && !yellow; x += 2) {
                        var c = image.pixel(x, y);
                        // The ramp's upper part, green to yellow: a grey
                        // ramp has no such colour.
                        yellow = c.g > 0.4 && c.g - c.b > 0.25;
                    }
                }
                return yellow;
            }, 10000, surface.objectName + ": a peak in the ramp's colours");
            for (var y = bottom - 4; y < bottom; ++y) {
                for (var x = left; x < right; ++x) {
                    var c = image.pixel(x, y);
                    verify(near(c.r, background.r) && near(c.g, background.g) && near(c.b, background.b),
                           surface.objectName + ": drawn at its bottom edge, at " + x + "," + y + ": " + c);
                }
            }
        });
        window.visible = false;
    }

    function test_pulseDopplerWindow() {
        var device = activate(0x20);
        var page = openPage("AdultRespirationApp.qml");
        var window = page.pulseDopplerWindow;
        verify(window, "current-chip modules have the pulse-Doppler window");
        compare(window.title, "Sarvik Pulse-Doppler");
        page.options.toggleWindow("pulseDoppler");
        verify(device.pulseDopplerEnabled);
        device.sigNewPulseDopplerSurfaceDataAvailable(2);
        wait(300);
        compare(device.mockSurfaceCalls.length, 0, "instance 2 is ignored");
        // The surfaces take the maps on the display ticks: all that came,
        // oldest first, so that the newest stays and each surface is drawn
        // once a tick however many came.
        device.sigNewPulseDopplerSurfaceDataAvailable(0);
        device.sigNewPulseDopplerSurfaceDataAvailable(1);
        device.sigNewPulseDopplerSurfaceDataAvailable(0);
        compare(device.mockSurfaceCalls.length, 0, "handed over on the next tick");
        tryVerify(function () { return device.mockSurfaceCalls.length === 3; });
        compare(device.mockSurfaceCalls.map(function (c) { return [c.name, c.series, c.instance]; }),
                [["updatePulseDopplerArray", "slowSeries", 0], ["updatePulseDopplerArray", "slowSeries", 0],
                 ["updatePulseDopplerArray", "fastSeries", 1]]);
        device.activeDeviceApp.initializing();
        compare(device.mockSurfaceCalls.slice(3).map(function (c) { return [c.name, c.series]; }),
                [["resetPulseDopplerData", ""], ["resetPulseDopplerArray", "fastSeries"],
                 ["resetPulseDopplerArray", "slowSeries"]]);
        var axis = window.slowSurface.axisY;
        compare([axis.min, axis.max], [-50, 10]);
        window.slowSurface.dragPowerAxis(100);
        compare([axis.min, axis.max], [-48, 12]);
        window.slowSurface.dragPowerAxis(-200);
        compare([axis.min, axis.max], [-52, 8]);
        compare(window.slowSurface.axisZ.title, "Distance (meter)");
        compare(window.slowSurface.gradientStopCount, 257);
        page.options.toggleWindow("pulseDoppler");
        verify(!device.pulseDopplerEnabled);
    }

    // The frame counter changes with every frame the module sends; a detail
    // window shows it on the display ticks, since each change draws the
    // whole window anew (the pulse-Doppler window's 3-D graphs included).
    function test_detailWindowFrameTextOnTheTicks() {
        var device = activate(0x20);
        var page = openPage("AdultRespirationApp.qml");
        var app = device.activeDeviceApp;
        var window = page.pulseDopplerWindow;
        page.options.toggleWindow("pulseDoppler");
        var text = part("frameText", window.contentItem);
        app.frameCounter = 7;
        tryCompare(text, "text", "Frame: 7");
        var changes = 0;
        var counting = function () { changes += 1; };
        text.textChanged.connect(counting);
        for (var frame = 8; frame <= 12; ++frame)
            app.frameCounter = frame;
        compare(text.text, "Frame: 7", "not at once");
        tryCompare(text, "text", "Frame: 12");
        compare(changes, 1, "one change for the frames of one tick");
        text.textChanged.disconnect(counting);
        window.visible = false;
    }
}
