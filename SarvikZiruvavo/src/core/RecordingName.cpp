/*
 * Turns the text of the dialog's path box into a whole local path, and validates and fixes up that
 * box. pathOf makes the path, fileOf adds name where that path is an existing folder, and entered
 * chooses between the two. validate accepts only non-empty text that entered leaves unchanged, and
 * fixup replaces the text with entered's result.
 */
#include "RecordingName.hpp"

#include <QDir>
#include <QFileInfo>

void RecordingName::setFolder(const QUrl& folder)
{
    // An equal value emits nothing, so rewriting the same folder does not make the box revalidate.
    if (folder == m_folder)
        return;
    m_folder = folder;
    emit folderChanged();
    emit changed();
}

void RecordingName::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
    emit changed();
}

QString RecordingName::pathOf(const QUrl& folder, const QString& given)
{
    QString path = given;
    // Only a "file:" prefix is read as a URL; a URL that is not local keeps the text as given.
    if (given.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(given);
        if (url.isLocalFile())
            path = url.toLocalFile();
    }
    const QString base = folder.isLocalFile() ? folder.toLocalFile() : QString();
    if (path.isEmpty())
        path = base;
    else if (QDir::isRelativePath(path) && !base.isEmpty())
        path = QDir(base).filePath(path);
    // With neither a given name nor a local folder the path is empty and is returned as is.
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

QString RecordingName::fileOf(const QUrl& folder, const QString& name, const QString& given)
{
    const QString path = pathOf(folder, given);
    // Example: given "" with folder /rec and name index.txt gives /rec/index.txt when /rec is a
    // folder, and /rec otherwise.
    if (name.isEmpty() || path.isEmpty() || !QFileInfo(path).isDir())
        return path;
    return QDir(path).filePath(name);
}

QUrl RecordingName::fileUrl(const QString& given) const
{
    const QString file = fileOf(m_folder, m_name, given);
    return file.isEmpty() ? QUrl() : QUrl::fromLocalFile(file);
}

QString RecordingName::entered(const QString& given) const
{
    const QString file = fileOf(m_folder, m_name, given);
    // The file of name is handed over only when it exists; otherwise the plain path is used.
    if (QFileInfo::exists(file))
        return file;
    return pathOf(m_folder, given);
}

QValidator::State RecordingName::validate(QString& input, int&) const
{
    return !input.isEmpty() && entered(input) == input ? Acceptable : Intermediate;
}

void RecordingName::fixup(QString& input) const
{
    input = entered(input);
}
