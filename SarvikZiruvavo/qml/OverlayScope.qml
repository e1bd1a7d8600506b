// What the window's overlays (the dialogs and the help panel) share: an
// overlay opens (openOverlay) into its state "open", which its own states
// give a look, and shows from then until it has faded out (opacity 0) after
// closeOverlay. Opening takes the keyboard, for the child that has
// `focus: true` (a dialog's default button); closing gives it back to the
// item that had it before, or, where that item has gone, is hidden or is
// disabled meanwhile, to the window. Escape and Enter (Return or the
// keypad's) that no child takes come out as escapePressed and enterPressed.
//
// The keyboard must not stay with an overlay that has gone: Qt Quick leaves
// it with a hidden item, and Tab from a hidden item goes round the window's
// focus chain for good when nothing that shows takes the keyboard.
import QtQuick 2.15
import QtQuick.Window 2.15

FocusScope {
    id: overlay

    readonly property bool isOpen: state === "open"
    // Where the keyboard was before the overlay took it.
    property Item focusBefore: null

    signal escapePressed
    signal enterPressed

    // Where the keyboard is, taken before the overlay opens: what lies under
    // an open overlay gives the keyboard up.
    function openOverlay() {
        var current = Window.activeFocusItem;
        if (!isOpen && !isWithin(current))
            focusBefore = current;
        state = "open";
        forceActiveFocus();
    }
    // The keyboard goes back only when it was still the overlay's: what
    // took it since keeps it. Enabled again as the overlay closes, what lay
    // under it may take the keyboard for an item of its own meanwhile.
    function closeOverlay() {
        if (!isOpen)
            return;
        var before = focusBefore;
        var hadKeyboard = activeFocus;
        focusBefore = null;
        state = "";
        if (!hadKeyboard)
            return;
        if (before && before.visible && before.enabled)
            before.forceActiveFocus();
        else if (activeFocus)
            focus = false;
    }
    function isWithin(item) {
        for (var up = item; up; up = up.parent) {
            if (up === overlay)
                return true;
        }
        return false;
    }

    opacity: 0
    // From the moment it opens, before it has faded in: no click and no key
    // reaches what lies under it, and the keyboard it takes is in sight.
    visible: isOpen || opacity > 0

    Keys.onEscapePressed: overlay.escapePressed()
    Keys.onReturnPressed: overlay.enterPressed()
    Keys.onEnterPressed: overlay.enterPressed()
}
