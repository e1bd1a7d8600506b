#include "ModuleIdentity.hpp"

namespace {

// "a", "a and b", "a, b and c".
QString listed(const QStringList& words)
{
    if (words.size() < 2)
        return words.join(QString());
    return QStringList(words.mid(0, words.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + words.last();
}

// The search marks a value the module did not report as "(unknown)".
bool isReported(const QString& value)
{
    return !value.isEmpty() && value != QLatin1String("(unknown)");
}

} // namespace

QStringList identityDifferences(const SarvikDeviceInfo& record, const SarvikDeviceInfo& answered)
{
    QStringList differences;
    // A module in its bootloader tells its model by the module id, its
    // serial number in the tail, and the bootloader's version.
    if (record.deviceType != answered.deviceType || record.orderCode != answered.orderCode
        || record.bootloaderModuleId != answered.bootloaderModuleId)
        differences << QStringLiteral("model");
    if (record.serialNumber != answered.serialNumber || record.bootloaderTail != answered.bootloaderTail)
        differences << QStringLiteral("serial number");
    if (record.firmwareId != answered.firmwareId || record.firmwareVersion != answered.firmwareVersion
        || record.buildInfo != answered.buildInfo || record.bootloaderVersion != answered.bootloaderVersion)
        differences << QStringLiteral("firmware");
    if (record.connectionMode != answered.connectionMode)
        differences << QStringLiteral("mode");
    return differences;
}

QString otherModuleDescription(const SarvikDeviceInfo& record, const SarvikDeviceInfo& answered)
{
    QString text = answered.displayName;
    if (isReported(answered.serialNumber))
        text += QStringLiteral(", serial number ") + answered.serialNumber;
    if (isReported(answered.firmwareVersion))
        text += QStringLiteral(", firmware ") + answered.firmwareVersion;
    const QStringList differences = identityDifferences(record, answered);
    if (!differences.isEmpty())
        text += QStringLiteral(" (not the chosen module's %1)").arg(listed(differences));
    return text;
}
