// What a name given in the file dialog of recordings stands for. The dialog
// shows a folder, and below its list the name of the one file a session
// opens by (`name`, the index file's); the user chooses a file in the list,
// or gives a name in the path box over it: whole or relative to the folder
// shown, as a path or as a "file:" URL (percent-encoded or not), with "."
// and ".." in it, or a slash after it. The dialog of Qt Quick Dialogs that a
// program without widgets gets takes a name only as a whole path: on Enter
// it reads a relative name, and a URL, from the program's working folder,
// and a slash after a file's name makes it a folder; and an Open or Enter
// with no file chosen in the list hands over no file at all.
//
// As the validator of the path box, it has Enter hand the dialog the whole
// path instead (fixup): the file the name stands for when that file is
// there, otherwise the folder the name names, for the dialog to go into, or
// the name as a whole path, which the dialog does not take (it goes to the
// folder above it). The box also shows that path when it loses the
// keyboard. While the box holds anything else (as typed, or the folder shown
// with the file of `name` in it) its input is Intermediate, never Invalid:
// any text can be typed. The documents reach it as the QML type
// SvRecordingName (QmlTypes.cpp).
#pragma once

#include <QString>
#include <QUrl>
#include <QValidator>

class RecordingName : public QValidator {
    Q_OBJECT
    // The folder the dialog shows, as a local file URL.
    Q_PROPERTY(QUrl folder READ folder WRITE setFolder NOTIFY folderChanged)
    // The name of the file a folder stands for.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
public:
    using QValidator::QValidator;

    QUrl folder() const { return m_folder; }
    void setFolder(const QUrl& folder);
    QString name() const { return m_name; }
    void setName(const QString& name);

    // The whole local path that `given` names, with its "." and "..", its
    // repeated slashes and a slash after it taken out: a "file:" URL by its
    // local path (percent-decoded), a relative name from the folder (left
    // relative without a local folder); empty given names the folder.
    static QString pathOf(const QUrl& folder, const QString& given);
    // The file that `given` stands for: its path, or, where that is a folder,
    // the file of that name in it, whether it is there or not.
    static QString fileOf(const QUrl& folder, const QString& name, const QString& given);
    // fileOf the folder and name of this one, as a local file URL (empty
    // where the path is).
    Q_INVOKABLE QUrl fileUrl(const QString& given) const;

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

signals:
    void folderChanged();
    void nameChanged();

private:
    // What Enter hands the dialog for the text (see the head comment).
    QString entered(const QString& given) const;

    QUrl m_folder;
    QString m_name;
};
