// Files on disk for QML tests that show real folders (a file dialog),
// published to them as "testFiles":
//     var folder = testFiles.makeFolder(["session/sarvik_recording_meta.dat"]);
// Every folder is new and empty but for the files named (with the folders
// they need), each empty or of the size given; all of them go when the
// runner ends.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QmlTestFiles : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The absolute path of the new folder; empty when it could not be made.
    Q_INVOKABLE QString makeFolder(const QStringList& relativeFiles, int bytesEach = 0);

private:
    QTemporaryDir m_root;
    int m_folders = 0;
};
