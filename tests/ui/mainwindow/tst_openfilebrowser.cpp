/*
 * Fills the file bar with paths, moves its current index, clicks its buttons, then reads the
 * form's widgets and counts the signals sent. A separate bar serves each test, so nothing carries
 * over between them. The long middle test is one sequence in which each step relies on the list
 * and index left by the one before.
 */
#include "ui/mainwindow/openfilebrowserwidget.h"
#include "ui_openfilebrowserwidget.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QtTest>

class TestOpenFileBrowser : public QObject
{
    Q_OBJECT

  private slots:
    void emptyListClearsEverything()
    {
        OpenFileBrowserWidget bar;
        bar.setOpenFiles({"/photos/a.jpg"}, false);
        bar.setOpenFiles({}, false);
        QCOMPARE(bar.form()->filenameComboBox->count(), 0);
        QCOMPARE(bar.form()->fileslabel->text(), QString());
    }

    void threePathsThenTwoMore()
    {
        OpenFileBrowserWidget bar;
        QSignalSpy index(&bar, &OpenFileBrowserWidget::requestSetCurrentFileIndex);
        QSignalSpy picked(&bar, &OpenFileBrowserWidget::filenameComboBoxChanged);
        bar.setOpenFiles({"/photos/a.jpg", "/photos/b.jpg", "/photos/c.tif"}, false);
        QCOMPARE(bar.form()->fileslabel->text(), QStringLiteral("1 of 3"));
        QCOMPARE(bar.form()->filenameComboBox->itemText(2), QStringLiteral("c.tif"));
        // Filling the list makes the first entry current without sending a request; a later
        // setCurrentFileIndex that changes the index sends one.
        QCOMPARE(index.count(), 0);

        bar.setCurrentFileIndex(1);
        QCOMPARE(index.count(), 1);
        QCOMPARE(bar.form()->filenameComboBox->toolTip(), QStringLiteral("/photos/b.jpg"));
        index.clear();
        // With true the paths are appended: 3 + 2 gives 5 entries, the new ones at 3 and 4, and
        // index 1 stays current, hence "2 of 5".
        bar.setOpenFiles({"/more/d.png", "/more/e.cr2"}, true);
        QComboBox *box = bar.form()->filenameComboBox;
        QCOMPARE(box->count(), 5);
        QCOMPARE(box->itemData(3, Qt::ToolTipRole).toString(), QStringLiteral("/more/d.png"));
        QCOMPARE(box->itemData(4, Qt::ToolTipRole).toString(), QStringLiteral("/more/e.cr2"));
        QCOMPARE(box->currentIndex(), 1);
        QCOMPARE(bar.form()->fileslabel->text(), QStringLiteral("2 of 5"));
        QCOMPARE(index.count(), 0);

        // Valid indexes are 0 to 4, so 5 is the first one past the end and must change nothing.
        bar.setCurrentFileIndex(5);
        QCOMPARE(box->currentIndex(), 1);
        QCOMPARE(index.count(), 0);

        // Picking the fourth entry by hand.
        bar.show();
        box->setFocus();
        box->showPopup();
        // The popup opens on row 1, so two steps down reach row 3.
        QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
        QCOMPARE(index.count(), 1);
        QCOMPARE(index.last().at(0).toInt(), 3);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.last().at(0).toInt(), 3);
    }

    void buttonsAskForPages()
    {
        OpenFileBrowserWidget bar;
        QSignalSpy next(&bar, &OpenFileBrowserWidget::requestNextPage);
        QSignalSpy previous(&bar, &OpenFileBrowserWidget::requestPreviousPage);
        QTest::mouseClick(bar.form()->nextButton, Qt::LeftButton);
        QTest::mouseClick(bar.form()->previousButton, Qt::LeftButton);
        QCOMPARE(next.count(), 1);
        QCOMPARE(previous.count(), 1);
    }
};

QTEST_MAIN(TestOpenFileBrowser)
#include "tst_openfilebrowser.moc"
