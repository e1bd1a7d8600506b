// A scroll area in the window style: vertical scrolling only. A control in it
// that the keyboard reaches (a key was the user's last input, SvKeyboardFocus)
// is scrolled into sight, with room for its focus frame and the names under
// a switch: Tab went on to controls below the fold, where nobody saw which
// one a key would change. A control the mouse chooses is not moved: the
// mouse may still hold it.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import com.sarvik.keyboardfocus 1.0
import "../js/global.js" as Global

ScrollView {
    id: scrollView

    // Kept in sight above and below a control that has the keyboard.
    readonly property real keyboardMargin: 24
    readonly property Item keyboardItem: SvKeyboardFocus.shown ? Window.activeFocusItem : null

    function isWithin(item, ancestor) {
        for (var up = item; up; up = up.parent) {
            if (up === ancestor)
                return true;
        }
        return false;
    }
    function keepInSight(item) {
        var flickable = scrollView.contentItem;
        if (!item || !flickable || !flickable.contentItem || !isWithin(item, flickable.contentItem))
            return;
        var top = item.mapToItem(flickable.contentItem, 0, 0).y - keyboardMargin;
        var bottom = top + item.height + 2 * keyboardMargin;
        var lowest = Math.max(0, flickable.contentHeight - flickable.height);
        if (top < flickable.contentY)
            flickable.contentY = Math.max(0, top);
        else if (bottom > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(lowest, bottom - flickable.height);
    }
    onKeyboardItemChanged: keepInSight(keyboardItem)

    clip: true
    contentWidth: availableWidth
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.contentItem: Rectangle {
        implicitWidth: 6
        radius: 3
        color: Global.colorSecondaryLightGrey
        opacity: scrollView.ScrollBar.vertical.active ? 0.8 : 0
    }
}
