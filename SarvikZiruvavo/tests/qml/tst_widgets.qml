// The shared widgets' behaviour.
import QtQuick 2.15
import QtQuick.Layouts 1.15
import QtTest 1.15
import "qrc:/qml"
import "qrc:/js/global.js" as Global

TestCase {
    name: "Widgets"
    when: windowShown
    // The widgets are made inside the test case, which draws nothing unless visible.
    visible: true
    width: 400
    height: 400

    Component {
        id: sliderComponent
        StyledSlider { width: 300; from: 0; to: 10; stepSize: 0.5 }
    }
    Component {
        id: triSwitchComponent
        StyledTriSwitch { width: 300 }
    }
    Component {
        id: checkBoxComponent
        CheckBoxOption { text: "Include Baseband I/Q Output" }
    }
    Component {
        id: rangeSliderComponent
        StyledRangeSlider {
            width: 360
            from: 0.4; to: 5; stepSize: 0.1
            minimumLength: 0.4; maximumLength: 4.6
            first.value: 1; second.value: 3
        }
    }
    Component {
        id: buttonComponent
        StyledButton { text: "Apply" }
    }
    Component {
        id: columnComponent
        ColumnLayout {
            width: 300; height: 300; spacing: 0
            CollapsibleLayoutItem { objectName: "first"; description: "DISTANCE" }
            CollapsibleLayoutItem { objectName: "second"; description: "MOVEMENT HISTORY" }
            CollapsibleLayoutItem { objectName: "third"; description: "RPM" }
        }
    }

    function test_sliderLabelShowsTheValueAndUnit() {
        var slider = createTemporaryObject(sliderComponent, this, { "value": 2.5, "fixed": 1, "type": "m" });
        compare(slider.labelText, "2.5 m");
        slider.type = "";
        slider.fixed = 0;
        slider.value = 7;
        compare(slider.labelText, "7");
    }

    // At either end the label stays within the slider, where nothing cuts
    // its number off.
    function test_sliderLabelStaysWithinTheSliderAtItsEnds_data() {
        return [{ tag: "lowest", value: 30 }, { tag: "middle", value: 150 }, { tag: "highest", value: 300 }];
    }
    function test_sliderLabelStaysWithinTheSliderAtItsEnds(data) {
        var slider = createTemporaryObject(sliderComponent, this, { "from": 30, "to": 300, "stepSize": 10,
                                               "value": data.value, "type": "seconds" });
        var label = findChild(slider, "sliderLabel");
        verify(label, "no label");
        compare(label.text, data.value + " seconds");
        var left = label.mapToItem(slider, 0, 0).x;
        verify(left >= 0, "the label begins at " + left);
        verify(left + label.width <= slider.width, "the label ends at " + (left + label.width));
        // Between the ends it stands centred over the handle.
        if (data.tag === "middle") {
            var handle = label.parent;
            fuzzyCompare(left + label.width / 2, handle.mapToItem(slider, handle.width / 2, 0).x, 1);
        }
    }

    function test_triSwitchSnapsAndBoldsTheCurrentLabel() {
        var triSwitch = createTemporaryObject(triSwitchComponent, this);
        compare(triSwitch.labels, ["Off", "Simple", "Full"]);
        triSwitch.value = 2;
        waitForItemPolished(triSwitch);
        verify(findChild(triSwitch, "triSwitchLabel2").font.bold);
        verify(!findChild(triSwitch, "triSwitchLabel0").font.bold);
        triSwitch.labels = ["Off", "Simple", "Full", "Inhale"];
        mouseClick(triSwitch, 2, 10);
        compare(triSwitch.currentIndex, 0);
        tryVerify(function () { return findChild(triSwitch, "triSwitchLabel0") && findChild(triSwitch, "triSwitchLabel0").font.bold; });
    }

    // The handle sits on the track, above the names: at either end it covers
    // none of them ("Off", "On", "Full", "Low ...").
    function test_triSwitchHandleLeavesTheNamesFree_data() {
        return [
            { tag: "off / simple / full", labels: ["Off", "Simple", "Full"] },
            { tag: "off / on", labels: ["Off", "On"] },
            { tag: "frequency band", labels: ["Low (7.290 GHz)", "High (8.748 GHz)"] }
        ];
    }
    function test_triSwitchHandleLeavesTheNamesFree(data) {
        var triSwitch = createTemporaryObject(triSwitchComponent, this, { "labels": data.labels });
        for (var position = 0; position < data.labels.length; ++position) {
            triSwitch.value = position;
            waitForItemPolished(triSwitch);
            var handle = findChild(triSwitch, "triSwitchHandle");
            var h = handle.mapToItem(triSwitch, 0, 0, handle.width, handle.height);
            verify(h.y >= 0, "the handle stays within the switch at its top");
            for (var index = 0; index < data.labels.length; ++index) {
                var label = findChild(triSwitch, "triSwitchLabel" + index);
                var l = label.mapToItem(triSwitch, 0, 0, label.width, label.height);
                var overlaps = h.x < l.x + l.width && l.x < h.x + h.width && h.y < l.y + l.height && l.y < h.y + h.height;
                verify(!overlaps, "the handle at " + position + " covers \"" + data.labels[index] + "\"");
            }
        }
        verify(triSwitch.height >= triSwitch.implicitHeight);
    }

    function test_checkBoxLeavesTheFlipToItsOwner() {
        var box = createTemporaryObject(checkBoxComponent, this);
        var clicks = 0;
        box.clicked.connect(function () { clicks += 1; });
        mouseClick(box);
        compare(clicks, 1);
        verify(!box.checked, "the owner flips the bound property");
    }

    function test_rangeSliderPushesTheOtherHandle() {
        var slider = createTemporaryObject(rangeSliderComponent, this);
        slider.first.value = 2.9;
        fuzzyCompare(slider.first.value, 2.9, 1e-6);
        fuzzyCompare(slider.second.value, 3.3, 1e-6);
        slider.first.value = 1;
        fuzzyCompare(slider.second.value, 3.3, 1e-6);
        slider.second.value = 1.2;
        fuzzyCompare(slider.first.value, 0.8, 1e-6);
        fuzzyCompare(slider.second.value, 1.2, 1e-6);
        // Against the end the moved handle stops short.
        slider.second.value = 5;
        slider.first.value = 4.9;
        fuzzyCompare(slider.first.value, 4.6, 1e-6);
        fuzzyCompare(slider.second.value, 5, 1e-6);
    }

    function test_rangeSliderPressTakesTheNearerHandle() {
        var slider = createTemporaryObject(rangeSliderComponent, this);
        // Near the right end: the second handle goes there, the first stays.
        mouseClick(slider, slider.width - slider.rightPadding - 2, slider.height / 2 + 12);
        fuzzyCompare(slider.first.value, 1, 1e-6);
        verify(slider.second.value > 4.8, "second at " + slider.second.value);
    }

    function test_pressedButtonIsDrawnDarker() {
        var button = createTemporaryObject(buttonComponent, this);
        compare(String(button.background.color), String(Qt.darker(Global.colorSecondaryPurple, 1.0)));
        mousePress(button);
        compare(String(button.background.color), String(Qt.darker(Global.colorSecondaryPurple, 1.1)));
        mouseRelease(button);
        button.isDefault = true;
        compare(String(button.background.color), String(Qt.darker(Global.colorPrimaryPurple, 1.0)));
    }

    function test_collapsibleSectionsShareTheColumn() {
        var column = createTemporaryObject(columnComponent, this);
        var first = findChild(column, "first");
        var second = findChild(column, "second");
        tryVerify(function () { return Math.abs(first.height - 100) < 1; }, 2000, "equal thirds");
        mouseClick(findChild(first, "collapseButton"));
        verify(first.collapsed);
        tryCompare(first, "height", first.barHeight, 2000);
        tryVerify(function () { return Math.abs(second.height - (300 - first.barHeight) / 2) < 1; }, 2000);
        mouseClick(findChild(first, "expandBar"));
        verify(!first.collapsed);
        tryVerify(function () { return Math.abs(first.height - 100) < 1; }, 2000, "expanded again");
    }
}
