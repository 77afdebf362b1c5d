/*
 * Checks a lone first instance: it counts as primary with id 0, refuses to send messages and turns
 * a file-open event into its requestOpenFile signal, with each slot reaching the one application
 * object through qApp.
 */
#include "app/vekapplication.h"

#include <QFileOpenEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

class TestVekApplication : public QObject
{
    Q_OBJECT

  private slots:
    void firstStartIsPrimary()
    {
        auto *app = qobject_cast<VEKApplication *>(qApp);
        QVERIFY(app->isPrimary());
        QVERIFY(!app->isSecondary());
        QCOMPARE(app->instanceId(), 0u);
    }

    void primaryCannotSendMessages() { QVERIFY(!qobject_cast<VEKApplication *>(qApp)->sendMessage("x")); }

    void fileOpenEventRequestsOpening()
    {
        auto *app = qobject_cast<VEKApplication *>(qApp);
        QSignalSpy spy(app, &VEKApplication::requestOpenFile);
        QFileOpenEvent event(QStringLiteral("/photos/from the desktop.jpg"));
        // sendEvent delivers synchronously, so the spy already holds the signal when it is counted
        // and no event loop has to run.
        QCoreApplication::sendEvent(app, &event);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("/photos/from the desktop.jpg"));
    }
};

int main(int argc, char **argv)
{
    // A private runtime folder and identity: the test never meets a real instance.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setOrganizationName("test-" + QUuid::createUuid().toString(QUuid::Id128));
    // The environment has to be complete before this line, since Qt picks its platform plug-in
    // while the application object is built.
    VEKApplication app(argc, argv);
    TestVekApplication test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_vekapplication.moc"
