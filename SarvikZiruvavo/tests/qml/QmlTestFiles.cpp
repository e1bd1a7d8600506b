/*
 * Each call gets a new folder name under the object's single temporary root, numbered by a
 * counter, so no two calls get the same name.
 */
#include "QmlTestFiles.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString QmlTestFiles::makeFolder(const QStringList& relativeFiles, int bytesEach)
{
    if (!m_root.isValid())
        return QString();
    const QString folder = m_root.filePath(QStringLiteral("folder%1").arg(++m_folders));
    if (!QDir().mkpath(folder))
        return QString();
    for (const QString& relative : relativeFiles) {
        const QString path = QDir(folder).filePath(relative);
        QFile file(path);
        // Any file that cannot be made, opened or sized ends the call with an empty path, and the
        // files already written stay.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly)
            || !file.resize(bytesEach))
            return QString();
    }
    return folder;
}
