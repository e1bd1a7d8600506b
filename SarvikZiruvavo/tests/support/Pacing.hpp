// Steps a test takes one period apart on the event loop (QTest::qWait), and
// the longest time between two of them as the test measured it. A test that
// checks that steps come within a timer's interval (packets keep a
// device-alive timer going) asks keptWithin first: a loaded machine may take
// a step late, and the timer then rightly runs out.
#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

class Pacing {
public:
    // Counts from now: the first step's gap is from here.
    explicit Pacing(int periodMs);

    // Waits a period, processing events, and marks the step: what the step
    // does comes right after.
    void step();
    qint64 longestGapMs() const { return m_longestGap; }
    // Whether no gap came near the interval: a timer of that interval,
    // restarted at every step, cannot have run out between them (less a
    // tenth, as Qt's coarse timers fire up to 5 % early).
    bool keptWithin(int intervalMs) const;

private:
    int m_period;
    QElapsedTimer m_sinceLast;
    qint64 m_longestGap = 0;
};
