// While an application is being configured (the spinner shows) or the
// device upgrades, the back arrow, the back key and the menus leave the
// pages alone: the waiting code still uses them. A page's reconnect, which
// waits as long (for seconds, when the module hangs where its port stays),
// locks nothing: the back arrow leaves the page while the device still
// waits, and leads where it leads at any other time.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import "qrc:/js/pages.js" as Pages

ShellTestCase {
    name: "NavigationLock"

    function test_backWhileAReconnectWaits_data() {
        return [
            { tag: "presence page", page: "PresenceApp.qml", mask: 0x10, type: 2,
              lost: Pages.Presence.NoConnectionState },
            { tag: "respiration page", page: "RespirationApp.qml", mask: 0x2, type: 1,
              lost: Pages.Respiration.NoConnectionState },
            { tag: "DAX page", page: "DAXApp.qml", mask: 0x100, type: 7, lost: Pages.Raw.NoConnectionState }
        ];
    }
    function test_backWhileAReconnectWaits(data) {
        var devices = listDevices([{ "mockSupportedApps": data.mask, "mockDeviceTypeId": data.type }]);
        createMainWindow();
        mouseClick(part("deviceRow1"));
        waitForStack();
        var device = devices[1];
        device.setDeviceAppActivatedAt(0, true);
        var page = pageStack().push("qrc:///qml/" + data.page, {}, StackView.Immediate);
        waitForStack();
        var left = false;
        // The user leaves the page while the device waits for the module,
        // long enough for the page to slide out and go.
        device.mockDuringReconnect = function () {
            clickItem(part("backArrow"));
            tryVerify(function () { return !pageStack().busy && currentPage() !== page; }, 5000,
                      "the page left while the device waits");
            wait(100);
            left = true;
        };
        device.activeDeviceApp.state = data.lost;
        tryVerify(function () { return left; }, 20000, "a reconnect, and the page left meanwhile");
        compare(pageStack().depth, 2, "one page back: the application menu");
        verify(deviceManager.activeDevice, "the device stays chosen in the application menu");
        clickItem(part("backArrow"));
        waitForStack();
        compare(pageStack().depth, 1);
        verify(currentPage().isDeviceMenu);
        verify(!deviceManager.activeDevice);
    }

    function test_configureLocksTheBackArrowAndTheMenus() {
        var devices = listDevices([{ "mockSupportedApps": 0x10 | 0x80 }]);
        createMainWindow();
        mouseClick(part("deviceRow1"));
        waitForStack();
        var appMenu = currentPage();
        appMenu.pageFolder = stubFolder;
        // As a settings page would have it: the application runs its configure.
        devices[1].setDeviceAppActivatedAt(0, true);
        devices[1].mockCalls = [];
        var app = devices[1].activeDeviceApp;
        app.initializing();
        verify(window.navigationLocked);

        clickItem(part("backArrow"));
        keyClick(Qt.Key_Back);
        mouseClick(part("appButton1", appMenu));
        verify(!window.goBack());
        verify(!window.popToDeviceMenu());
        waitForFrames(2);
        compare(pageStack().depth, 2);
        compare(currentPage(), appMenu);
        compare(devices[1].mockCallNames().indexOf("setDeviceAppActivatedAt"), -1);
        verify(deviceManager.activeDevice);

        app.initialized(1, "");
        verify(!window.navigationLocked);
        clickItem(part("backArrow"));
        waitForStack();
        compare(pageStack().depth, 1);
    }

    function test_configureLocksTheDeviceList() {
        var devices = listDevices([{ "mockSupportedApps": 0x10 }]);
        createMainWindow();
        part("spinner").show();
        mouseClick(part("deviceRow1"));
        verify(!deviceManager.activeDevice);
        part("spinner").hide();
        mouseClick(part("deviceRow1"));
        compare(deviceManager.activeDevice, devices[1]);
    }

    function test_upgradeLocksTheFirmwareMenu() {
        deviceManager.mockSetFirmwareImages([{ "version": "1.6.8", "releasenotes": "" }]);
        var devices = listDevices([{ "deviceFWVersion": "1.6.6", "firmwareState": 1 }]);
        createMainWindow();
        mouseClick(part("deviceRow1"));
        waitForStack();
        clickItem(part("changeFirmwareButton", currentPage()));
        waitForStack();
        var firmwareMenu = currentPage();
        devices[1].isDeviceUpgrading = true;
        verify(window.navigationLocked);
        verify(!part("backArrow").visible);
        mouseClick(part("installButton", firmwareMenu));
        verify(!part("dialog").isOpen);
        keyClick(Qt.Key_Back);
        compare(currentPage(), firmwareMenu);
    }
}
