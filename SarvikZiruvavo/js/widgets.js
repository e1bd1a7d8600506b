// The shared widgets' rules (imported as Widgets).
.pragma library

// A slider's value as its label shows it: fixed decimals, then the unit.
function sliderLabel(value, fixed, type) {
    var text = Number(value).toFixed(fixed);
    return type ? text + " " + type : text;
}

function snap(value, from, stepSize) {
    if (!(stepSize > 0))
        return value;
    return from + Math.round((value - from) / stepSize) * stepSize;
}

function clamp(value, low, high) {
    return Math.max(low, Math.min(high, value));
}

// The step at or above (snapUp) or at or below (snapDown) value; a value a
// rounding error off a step is on it.
var onStepTolerance = 1e-6;
function snapUp(value, from, stepSize) {
    if (!(stepSize > 0))
        return value;
    return from + Math.ceil((value - from) / stepSize - onStepTolerance) * stepSize;
}
function snapDown(value, from, stepSize) {
    if (!(stepSize > 0))
        return value;
    return from + Math.floor((value - from) / stepSize + onStepTolerance) * stepSize;
}

// A two-handle range after one handle moved ("first" or "second"): both snap
// to the step and stay within [from, to]; a handle moved closer to the other
// than minLength pushes it along, one moved farther than maxLength pulls it
// along (a maxLength of 0 or less sets no limit). A handle pushed or pulled
// stays on a step too (or at the end of the range), the nearest one that
// keeps the length within its limits: a length limit that is no whole number
// of steps must not leave a handle where the slider cannot put it, showing
// a value that the module, on its own grid, then does not keep. Returns
// [first, second].
function constrainRange(first, second, moved, from, to, stepSize, minLength, maxLength) {
    first = clamp(snap(first, from, stepSize), from, to);
    second = clamp(snap(second, from, stepSize), from, to);
    var noMax = !(maxLength > 0);
    if (moved === "first") {
        if (second - first < minLength)
            second = Math.min(to, snapUp(first + minLength, from, stepSize));
        else if (!noMax && second - first > maxLength)
            second = snapDown(first + maxLength, from, stepSize);
        // The pushed handle met the end: the moved one stops short of it.
        if (second - first < minLength)
            first = Math.max(from, snapDown(second - minLength, from, stepSize));
    } else {
        if (second - first < minLength)
            first = Math.max(from, snapDown(second - minLength, from, stepSize));
        else if (!noMax && second - first > maxLength)
            first = snapUp(second - maxLength, from, stepSize);
        if (second - first < minLength)
            second = Math.min(to, snapUp(first + minLength, from, stepSize));
    }
    return [first, second];
}
