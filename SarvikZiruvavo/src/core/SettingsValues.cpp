/*
 * Reads setting values strictly: a switch is taken only from a boolean or the four accepted texts,
 * and a number only when it converts whole, then clamped to the caller's bounds.
 */
#include "SettingsValues.hpp"

#include <QString>
#include <QtGlobal>

std::optional<bool> SettingsValues::flag(const QVariant& stored)
{
    // A stored boolean is taken directly; anything else is judged by its text, so "yes" or "2"
    // yields no value.
    if (stored.userType() == QMetaType::Bool)
        return stored.toBool();
    const QString text = stored.toString();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

bool SettingsValues::flag(const QVariant& stored, bool fallback)
{
    return flag(stored).value_or(fallback);
}

quint32 SettingsValues::boundedUnsigned(const QVariant& stored, qint64 low, qint64 high, quint32 fallback)
{
    bool ok = false;
    const qint64 number = stored.toLongLong(&ok);
    // Example: -5 with bounds 0 to 100 gives 0, and "abc" gives the fallback.
    return ok ? quint32(qBound(low, number, high)) : fallback;
}
