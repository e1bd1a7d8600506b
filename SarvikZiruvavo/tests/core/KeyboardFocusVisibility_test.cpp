// The keyboard's focus shows from a key press until the next press of a
// mouse button, a finger or a pen, whatever object of the application the
// events go to, and every event still reaches its object.
#include "core/KeyboardFocusVisibility.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Takes every event it is sent and counts them.
class Receiver : public QObject {
public:
    // Incremented once per event delivered to this object, whatever its type.
    int received = 0;

protected:
    // Returns true for every event, so the receiver itself never passes an event on.
    bool event(QEvent*) override
    {
        ++received;
        return true;
    }
};

// One entry for each kind of input a case can replay; eventOf builds the matching Qt event.
enum class Input {
    Tab,
    Left,
    Space,
    ShiftAlone,
    ControlAlone,
    KeyRelease,
    MousePress,
    DoubleClick,
    MouseMove,
    Wheel,
    Touch,
    Pen
};

// Returns a new event owned by the caller; each pointer event is placed at (10, 10).
std::unique_ptr<QEvent> eventOf(Input input)
{
    const QPointF at(10, 10);
    switch (input) {
    case Input::Tab:
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    case Input::Left:
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    case Input::Space:
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    case Input::ShiftAlone:
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    case Input::ControlAlone:
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    case Input::KeyRelease:
        return std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    case Input::MousePress:
        return std::make_unique<QMouseEvent>(
            QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    case Input::DoubleClick:
        return std::make_unique<QMouseEvent>(
            QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    case Input::MouseMove:
        return std::make_unique<QMouseEvent>(
            QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    case Input::Wheel:
        return std::make_unique<QWheelEvent>(
            at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    case Input::Touch:
        return std::make_unique<QTouchEvent>(QEvent::TouchBegin);
    case Input::Pen:
        return std::make_unique<QTabletEvent>(QEvent::TabletPress, at, at, QTabletEvent::Stylus,
            QTabletEvent::Pen, 0.5, 0, 0, 0, 0, 0, Qt::NoModifier, 1, Qt::LeftButton, Qt::LeftButton);
    }
    // Reached only if input holds a value outside the enumerators.
    return nullptr;
}

// shown is the expected value of shown() after all inputs; changes is the expected number of
// shownChanged emissions.
struct Case {
    std::string name;
    std::vector<Input> inputs;
    bool shown;
    int changes;
};

TEST(KeyboardFocusVisibilityTest, KeysShowItAndPressesOfTheMouseAFingerOrAPenHideIt)
{
    // The change counts show that only a real switch emits: "keys again" sends three keys but
    // counts 1, and "Tab, click, Tab" counts 3 (shown, hidden, shown). Moving the mouse or turning
    // the wheel leaves the focus shown, and a modifier alone or a key release never shows it.
    const std::vector<Case> cases {
        { "nothing yet", {}, false, 0 },
        { "Tab", { Input::Tab }, true, 1 },
        { "an arrow", { Input::Left }, true, 1 },
        { "Space after a click", { Input::MousePress, Input::Space }, true, 1 },
        { "a modifier alone", { Input::ShiftAlone, Input::ControlAlone }, false, 0 },
        { "a key's release", { Input::KeyRelease }, false, 0 },
        { "keys again", { Input::Tab, Input::Tab, Input::Left }, true, 1 },
        { "a click after Tab", { Input::Tab, Input::MousePress }, false, 2 },
        { "a double click after Tab", { Input::Tab, Input::DoubleClick }, false, 2 },
        { "a finger after Tab", { Input::Tab, Input::Touch }, false, 2 },
        { "a pen after Tab", { Input::Tab, Input::Pen }, false, 2 },
        { "the mouse moved after Tab", { Input::Tab, Input::MouseMove }, true, 1 },
        { "the wheel turned after Tab", { Input::Tab, Input::Wheel }, true, 1 },
        { "Tab, click, Tab", { Input::Tab, Input::MousePress, Input::Tab }, true, 3 },
    };
    for (const Case& c : cases) {
        // A new object for each case, so the shown state and the signal count start fresh.
        KeyboardFocusVisibility visibility(QCoreApplication::instance());
        QSignalSpy changes(&visibility, &KeyboardFocusVisibility::shownChanged);
        Receiver receiver;
        for (const Input input : c.inputs) {
            const std::unique_ptr<QEvent> event = eventOf(input);
            // sendEvent passes the event through the application's event filters before it reaches
            // the receiver, so the visibility object sees it first.
            QCoreApplication::sendEvent(&receiver, event.get());
        }
        EXPECT_EQ(visibility.shown(), c.shown) << c.name;
        EXPECT_EQ(changes.count(), c.changes) << c.name;
        // The count must equal the number of inputs, so no filtered event may be swallowed on its
        // way to the receiver.
        EXPECT_EQ(receiver.received, int(c.inputs.size())) << c.name << ": events kept from their object";
    }
}

} // namespace
