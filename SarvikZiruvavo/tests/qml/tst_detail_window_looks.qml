// The detail windows as they are drawn, read back from their pictures. Apart
// from the other page tests: reading a window of 3-D graphs back holds the
// event loop for a while, and the timers of the next test would start late.
import QtQuick 2.15
import QtTest 1.15
import QtDataVisualization 1.2
import "qrc:/js/global.js" as Global

ShellTestCase {
    id: testCase
    name: "DetailWindowLooks"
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
}
