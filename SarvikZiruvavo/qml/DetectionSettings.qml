// "Module Settings": the detection zone, and where the page has them the
// sensitivity and the LED control. Values come from the active application
// as the widgets offer them (a hand-edited settings file is brought into
// range before it reaches a widget or the module). The slider offers the
// zone the application allows; a module that takes less than it (its limits
// were not known when the page opened) limits the zone it is sent, and the
// page then says so (appliedNotice). "Defaults" (reset) gives the zone the
// application starts with where none is stored (defaultDetectionZoneStart
// and End), sensitivity 5 and the LED control "Full".
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/settings.js" as Settings

Column {
    id: section

    property QtObject app: null
    property bool showSensitivity: true
    property bool showLed: true
    property var ledLabels: Settings.ledLabels
    // Covered while a recording fixes these settings.
    property bool readOnly: false
    readonly property bool isModuleSection: true

    readonly property real zoneMin: app ? Number(app.detectionZoneMin) : 0
    readonly property real zoneMax: app ? Number(app.detectionZoneMax) : 1
    // A zone that cannot be changed here (a recording plays) is shown as it
    // is stored, off the grid of this device if need be: the module that
    // takes it keeps it on its own, and a value snapped to another grid
    // would show what is not stored.
    readonly property real zoneStep: readOnly ? 0
                                              : app && app.detectionZoneIncrement > 0 ? Number(app.detectionZoneIncrement) : 0.01
    readonly property real zoneMinLength: app ? Number(app.detectionZoneMinLength) : 0
    readonly property real zoneMaxLength: app ? Number(app.detectionZoneMaxLength) : 0
    // The zone the last store() gave the application: [start, end].
    property var storedZone: null

    // Sets a valid zone: each handle moves only where the other lets it,
    // so the handle that moves away from the other goes first.
    function setZone(zone) {
        if (zone[0] > zoneSlider.second.value) {
            zoneSlider.second.value = zone[1];
            zoneSlider.first.value = zone[0];
        } else {
            zoneSlider.first.value = zone[0];
            zoneSlider.second.value = zone[1];
        }
    }
    function load() {
        if (!app)
            return;
        setZone(Settings.zoneValues(app.detectionZoneStart, app.detectionZoneEnd, zoneMin, zoneMax, zoneStep,
                                    zoneMinLength, zoneMaxLength));
        var s = Settings.sensitivityRange;
        sensitivitySlider.value = Settings.sliderValue(app.sensitivity, s.from, s.to, s.step, s.fallback);
        ledSwitch.value = Settings.choiceIndex(app.ledControl, ledLabels.length, Settings.defaultLedControl);
    }
    function reset() {
        // The zone the application starts with, which the slider keeps as
        // it is.
        if (app)
            setZone([Number(app.defaultDetectionZoneStart), Number(app.defaultDetectionZoneEnd)]);
        sensitivitySlider.value = Settings.sensitivityRange.fallback;
        ledSwitch.value = Settings.defaultLedControl;
    }
    function store() {
        if (!app)
            return;
        // Snapping to a step such as 0.1 leaves rounding errors behind.
        storedZone = [Math.round(zoneSlider.first.value * 1e9) / 1e9, Math.round(zoneSlider.second.value * 1e9) / 1e9];
        app.detectionZoneStart = storedZone[0];
        app.detectionZoneEnd = storedZone[1];
        if (showSensitivity)
            app.sensitivity = Math.round(sensitivitySlider.value);
        if (showLed)
            app.ledControl = ledSwitch.currentIndex;
    }

    // After the application ran with what store() gave it: the zone the
    // module limited it to, as the user is to hear it; empty when it took
    // the zone as stored (or a recording fixes it).
    function appliedNotice() {
        if (!app || readOnly || !storedZone)
            return "";
        return Settings.zoneLimitedNotice(storedZone, [Number(app.detectionZoneStart), Number(app.detectionZoneEnd)]);
    }

    width: parent ? parent.width : implicitWidth
    spacing: 8

    SettingsSectionHeader {
        width: parent.width
        text: Settings.moduleSectionTitle
    }
    Item {
        width: parent.width
        height: content.implicitHeight

        Column {
            id: content
            width: parent.width
            spacing: 8

            SettingsLabel { text: Settings.detectionZoneText }
            StyledRangeSlider {
                id: zoneSlider
                objectName: "zoneSlider"
                width: parent.width
                from: section.zoneMin
                to: section.zoneMax
                stepSize: section.zoneStep
                minimumLength: section.zoneMinLength
                maximumLength: section.zoneMaxLength
                fixed: 2
                type: "m"
            }
            SettingsLabel {
                visible: section.showSensitivity
                text: Settings.sensitivityText
            }
            StyledSlider {
                id: sensitivitySlider
                objectName: "sensitivitySlider"
                visible: section.showSensitivity
                width: parent.width
                from: Settings.sensitivityRange.from
                to: Settings.sensitivityRange.to
                stepSize: Settings.sensitivityRange.step
                snapMode: Slider.SnapAlways
                value: Settings.sensitivityRange.fallback
            }
            SettingsLabel {
                visible: section.showLed
                text: Settings.ledControlText
            }
            StyledTriSwitch {
                id: ledSwitch
                objectName: "ledSwitch"
                visible: section.showLed
                width: parent.width
                labels: section.ledLabels
                value: Settings.defaultLedControl
            }
        }
        PlaybackOverlay {
            objectName: "moduleOverlay"
            visible: section.readOnly
        }
    }
}
