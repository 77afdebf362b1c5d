// A help page reaches a browser only when there is a page to show; otherwise
// the user is told why nothing opened.

#include "resources/styleresources.h"
#include "tasks/helppage.h"
#include "tasks/helpwindow.h"
#include "tasks/modalseam.h"
#include "tests/fakes/urlcatcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QtTest>

// Drives HelpPage::open with usable, missing and placeholder addresses, and checks the guide that
// stands in for the site. Message boxes go to a recording runner and https addresses to a
// UrlCatcher, so no dialog waits for a click and no real browser starts.
class TestHelpPage : public QObject
{
    Q_OBJECT

    QStringList m_messages;

  private slots:
    void initTestCase() { registerStyleResources(); }
    void init()
    {
        m_messages.clear();
        // Runs in place of a dialog's own event loop and answers Ok at once. A dialog that is not
        // a message box is recorded as "?", so it still counts and fails the checks on number and
        // text.
        ModalSeam::setRunner([this](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            m_messages << (box ? box->text() : QStringLiteral("?"));
            return int(QMessageBox::Ok);
        });
    }
    // The runner captures this test object, so it is taken out again after each test.
    void cleanup() { ModalSeam::setRunner({}); }

    void pagesOpenOnlyWhenThereIsOne_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("message"); // how the message begins; empty: none
        QTest::newRow("a page") << "https://help.lumetta.test/manual/" << true << QString();
        QTest::newRow("no address") << QString() << false << "No help address is configured";
        // A well-formed https address that must still be treated as if none were configured.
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
        // Unset before the comparisons, because a failing QCOMPARE returns at once and would leave
        // the handler registered for a catcher that no longer exists.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(result, opened);
        // The handler must receive the address once and unchanged, or nothing at all when the page
        // is refused.
        QCOMPARE(catcher.urls, opened ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
        QCOMPARE(m_messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(m_messages.first().startsWith(message), qPrintable(m_messages.first()));
    }

    // The offscreen platform has no browser: the page cannot be shown, and the
    // user hears so instead of nothing happening.
    void aBrowserThatDoesNotAnswerIsReported()
    {
        // No handler is installed here, so Qt's own attempt fails with a warning. The test expects
        // that warning and fails if it does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("openUrl")));
        QVERIFY(!HelpPage::open(nullptr, QStringLiteral("https://help.lumetta.test/manual/")));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("could not be opened")),
                 qPrintable(m_messages.first()));
    }

    // With a page of the guide to fall back on, no usable address and no
    // answering browser both show that page instead of a message.
    void theGuideStandsInForTheSite_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("browserAnswers");
        QTest::newRow("no address") << QString() << true;
        QTest::newRow("placeholder") << "https://manuals.korvane.example/lumetta/" << true;
        QTest::newRow("no browser") << "https://help.lumetta.test/manual/" << false;
    }

    void theGuideStandsInForTheSite()
    {
        QFETCH(QString, address);
        QFETCH(bool, browserAnswers);
        UrlCatcher catcher;
        if (browserAnswers)
            QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "handle");
        else
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("openUrl")));
        // Opening counts as a success when the guide is shown, even though no browser took the
        // address.
        QVERIFY(HelpPage::open(nullptr, address, QStringLiteral("crop.html")));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // In the first two rows the handler is installed and would have caught a call, so an empty
        // list shows that the unusable address was never passed on.
        QVERIFY(catcher.urls.isEmpty());
        QVERIFY(m_messages.isEmpty());
        HelpWindow *guide = HelpWindow::instance();
        QVERIFY(guide && guide->isVisible());
        QCOMPARE(guide->currentPage(), QStringLiteral("crop.html"));
        QCOMPARE(guide->currentTitle(), QStringLiteral("Crop"));
        QVERIFY(guide->browser()->toPlainText().contains(QStringLiteral("Apply Crop")));
        // A configured site still wins over the guide.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "handle");
        QVERIFY(HelpPage::open(nullptr, QStringLiteral("https://help.lumetta.test/x"),
                               QStringLiteral("tone.html")));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://help.lumetta.test/x"))});
        // The guide still shows the page from before: had the fallback been used despite the
        // answering browser, it would now be at tone.html.
        QCOMPARE(guide->currentPage(), QStringLiteral("crop.html"));
        // The window is shared between the rows, so it is closed to make the next row's visibility
        // check depend on that row's own call.
        guide->close();
    }

    // Every panel's help page has its page in the guide.
    void everyPanelHasItsGuidePage_data()
    {
        QTest::addColumn<QString>("sitePage");
        QTest::addColumn<QString>("guidePage");
        // The pattern turns "tone" into the site page v3-help-tonegroup.html and the guide page
        // tone.html. A new panel needs its name here and a page of that name in the guide.
        for (const char *panel :
             {"tone", "color", "details", "preprocess", "quickcorrection", "graduated", "crop", "raw",
              "faceselection", "skin", "eyes", "face", "makeup", "looks", "preset"})
            QTest::newRow(panel) << QStringLiteral("v3-help-%1group.html").arg(QLatin1String(panel))
                                 << QStringLiteral("%1.html").arg(QLatin1String(panel));
        // Kept apart from the loop because this site page has no "group" before its extension.
        QTest::newRow("batch job") << "v3-help-quorlab.html"
                                   << "quorlab.html";
    }

    void everyPanelHasItsGuidePage()
    {
        QFETCH(QString, sitePage);
        QFETCH(QString, guidePage);
        QCOMPARE(HelpPage::guidePageFor(sitePage), guidePage);
        // The name mapping alone could point at nothing, so the page must also exist among the
        // compiled-in resources.
        QVERIFY2(QFile::exists(QStringLiteral(":/help/") + guidePage), qPrintable(guidePage));
    }

    // The guide's pages link only to pages it has, each page has a title and
    // is reached from the contents.
    void theGuidesLinksLeadSomewhere()
    {
        const QStringList pages = QDir(QStringLiteral(":/help")).entryList(QDir::Files);
        // An empty or shrunken listing would let the loops below pass with little or nothing to
        // check.
        QVERIFY(pages.size() >= 20);
        QSet<QString> reached;
        // Captures the target up to the closing quote, so href="crop.html" gives crop.html. An
        // href containing # does not match and is neither checked nor counted as a way to reach a
        // page.
        const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)\""));
        const QRegularExpression title(QStringLiteral("<title>([^<]+)</title>"));
        for (const QString &page : pages) {
            QFile file(QStringLiteral(":/help/") + page);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            QVERIFY2(title.match(text).hasMatch(), qPrintable(page));
            for (auto it = link.globalMatch(text); it.hasNext();) {
                const QString target = it.next().captured(1);
                // Targets are compared with bare file names, so a link with a folder or a web
                // address in it fails as well.
                QVERIFY2(pages.contains(target), qPrintable(page + QStringLiteral(" links to ") + target));
                if (page == QLatin1String("index.html"))
                    reached << target;
            }
        }
        // A page linked solely from another page does not count as reached; the contents page
        // itself is exempt, since nothing has to link to it.
        for (const QString &page : pages)
            QVERIFY2(page == QLatin1String("index.html") || reached.contains(page), qPrintable(page));
    }
};

// Message boxes and the guide's window are widgets, so this test needs a full application object
// rather than a core one.
QTEST_MAIN(TestHelpPage)
#include "tst_helppage.moc"
