// The Quick Test runner of the program's QML documents: they see the fonts,
// the QML types and the resources of the program, and a mock device manager
// as "deviceManager", made anew for every test file, and the helpers below
// ("screenshots", "testFiles", "watchdog": a time limit for a step that may
// hang the event loop).
#include "MockDeviceBase.hpp"
#include "MockSensorApp.hpp"
#include "QmlScreenshots.hpp"
#include "QmlTestFiles.hpp"
#include "QmlTypes.hpp"
#include "support/HangWatchdog.hpp"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QtDataVisualization/qutils.h>
#include <QtQml>
#include <QtQuickTest>

class QmlTestSetup : public QObject {
    Q_OBJECT
public:
    QmlTestSetup()
    {
        // Made before the application: Qt wants a private runtime folder,
        // and what Qt stores for the program (the file dialog's size) stays
        // out of the user's configuration and away from the next run.
        if (m_runtimeDir.isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));
        if (m_configDir.isValid())
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configDir.path()));
    }

public slots:
    void applicationAvailable()
    {
        // As the program: windows in the format the 3-D surfaces need.
        QSurfaceFormat::setDefaultFormat(QtDataVisualization::qDefaultSurfaceFormat(false));
        QGuiApplication::setApplicationVersion(QStringLiteral(SARVIK_VERSION));
        // As the program: an organisation, under which the file dialog
        // keeps its settings.
        QCoreApplication::setOrganizationName(QStringLiteral("Kestrom"));
        loadFonts();
        registerQmlTypes();
        qmlRegisterType<MockSensorApp>("SarvikMocks", 1, 0, "MockSensorApp");
        qmlRegisterType<MockDeviceBase>("SarvikMocks", 1, 0, "MockDeviceBase");
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        QQmlComponent component(
            engine, QUrl::fromLocalFile(QStringLiteral(SARVIK_QML_MOCKS_DIR "/MockDeviceManager.qml")));
        QObject* deviceManager = component.create();
        if (!deviceManager)
            qFatal("the mock device manager does not load: %s", qPrintable(component.errorString()));
        deviceManager->setParent(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("deviceManager"), deviceManager);
        engine->rootContext()->setContextProperty(QStringLiteral("screenshots"), new QmlScreenshots(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("testFiles"), new QmlTestFiles(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("watchdog"), new HangWatchdog(engine));
    }

private:
    QTemporaryDir m_runtimeDir;
    QTemporaryDir m_configDir;
};

QUICK_TEST_MAIN_WITH_SETUP(sarvik_qml, QmlTestSetup)

#include "QmlTestMain.moc"
