// A help page reaches a browser only when there is a page to show; otherwise
// the user is told why nothing opened.

#include "tasks/helppage.h"
#include "tasks/modalseam.h"
#include "tests/fakes/urlcatcher.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QtTest>

class TestHelpPage : public QObject
{
    Q_OBJECT

    QStringList m_messages;

  private slots:
    void init()
    {
        m_messages.clear();
        ModalSeam::setRunner([this](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            m_messages << (box ? box->text() : QStringLiteral("?"));
            return int(QMessageBox::Ok);
        });
    }
    void cleanup() { ModalSeam::setRunner({}); }

    void pagesOpenOnlyWhenThereIsOne_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("message"); // how the message begins; empty: none
        QTest::newRow("a page") << "https://help.lumetta.test/manual/" << true << QString();
        QTest::newRow("no address") << QString() << false << "No help address is configured";
        QTest::newRow("placeholder") << "https://manuals.korvane.example/lumetta/" << false
                                     << "No help address is configured";
    }

    void pagesOpenOnlyWhenThereIsOne()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QFETCH(QString, message);
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "handle");
        const bool result = HelpPage::open(nullptr, address);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(result, opened);
        QCOMPARE(catcher.urls, opened ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
        QCOMPARE(m_messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(m_messages.first().startsWith(message), qPrintable(m_messages.first()));
    }

    // The offscreen platform has no browser: the page cannot be shown, and the
    // user hears so instead of nothing happening.
    void aBrowserThatDoesNotAnswerIsReported()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("openUrl")));
        QVERIFY(!HelpPage::open(nullptr, QStringLiteral("https://help.lumetta.test/manual/")));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("could not be opened")),
                 qPrintable(m_messages.first()));
    }
};

QTEST_MAIN(TestHelpPage)
#include "tst_helppage.moc"
