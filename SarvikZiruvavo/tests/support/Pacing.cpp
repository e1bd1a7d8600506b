/*
 * Steps wait one period each on the event loop and keep the longest measured gap.
 */
#include "Pacing.hpp"

#include <QTest>

#include <algorithm>

Pacing::Pacing(int periodMs)
    : m_period(periodMs)
{
    m_sinceLast.start();
}

void Pacing::step()
{
    QTest::qWait(m_period);
    m_longestGap = std::max(m_longestGap, m_sinceLast.restart());
}

bool Pacing::keptWithin(int intervalMs) const
{
    // For a 100 ms interval, gaps up to 89 ms pass and a gap of 90 ms does not.
    return m_longestGap * 10 < qint64(intervalMs) * 9;
}
