// The save dialog: the file types offered per source mix, the example name,
// the custom folder and its chooser, what Save remembers, and the remembered
// record read back without a dialog.

#include "base/environment.h"
#include "resources/styleresources.h"
#include "tasks/modalseam.h"
#include "tasks/savefiledialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTranslator>
#include <QtTest>

namespace
{

// The paths under /photos/ are made up and no test here creates the files, so the dialog has to
// work from the names. The deleteLater deleter leaves the destruction of an image to the event
// loop instead of doing it when the last reference goes.
QList<SharedVekImage> photos(const QStringList &names)
{
    QList<SharedVekImage> list;
    for (const QString &name : names)
        list << SharedVekImage(new VekImage(QStringLiteral("/photos/") + name), &QObject::deleteLater);
    return list;
}

// Finds a widget by type and object name. The result is null when either does not match, and
// callers use it unchecked, so renaming a widget in the dialog crashes its test instead of failing
// a comparison.
template <typename T> T *child(QDialog &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

QStringList entries(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls init() and cleanup()
// around each test and each data row. The tests share one settings store, so each of them relies
// on starting with it empty.
class SaveFileDialogTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        // Test mode and the two names below have to be in place before the first QSettings is
        // built, because a default-constructed one takes its store from the names. Otherwise the
        // clear() in init() would reach other settings.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("LumettaTests"));
        QCoreApplication::setApplicationName(QStringLiteral("SaveFileDialogTest"));
        // The ":/" path of the translation is a Qt resource, so the registration comes before the
        // load.
        registerStyleResources();
        QVERIFY(m_english.load(QStringLiteral(":/translations/language_en.qm")));
        QCoreApplication::installTranslator(&m_english);
        // Registering the types by name lets QSignalSpy record the arguments of requestSaveImages,
        // which are read back with value<SaveDialogOptions>().
        qRegisterMetaType<SaveDialogOptions>("SaveDialogOptions");
        qRegisterMetaType<QList<SharedVekImage>>("QList<SharedVekImage>");
    }
    void init() { QSettings().clear(); }
    // The choosers set by the tests capture local counters by reference, so the chooser is emptied
    // before another test could call into a dead stack frame.
    void cleanup() { ModalSeam::setFolderChooser({}); }

    // Each row gives the file names, the mix number expected for them and the exact entries of the
    // type box. For example, a.jpg with b.cr2 is mix 4 and offers four types, while a.jpg with
    // b.png is mix 3 and offers two. The suffixes vary in case on purpose, as in b.JPEG and a.CR2,
    // so the sorting has to ignore it.
    void sourceMix_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("mix");
        QTest::addColumn<QStringList>("types");
        // The texts are compared letter by letter, including "TIFF" in one entry and "Tiff" in
        // another.
        const QStringList two{"JPEG", "TIFF 8bpp"};
        const QStringList four{"JPEG", "TIFF 8bpp", "RAW to TIFF 16bpp, others to JPEG",
                               "RAW to Tiff 8bpp, others to JPEG"};
        QTest::newRow("only JPEG") << QStringList{"a.jpg", "b.JPEG"} << 0 << two;
        QTest::newRow("only others") << QStringList{"a.png", "b.tif"} << 1 << two;
        QTest::newRow("only RAW") << QStringList{"a.CR2", "b.nef"} << 2
                                  << QStringList{"TIFF 16bpp", "TIFF 8bpp", "JPEG"};
        QTest::newRow("JPEG and others") << QStringList{"a.jpg", "b.png"} << 3 << two;
        QTest::newRow("JPEG and RAW") << QStringList{"a.jpg", "b.cr2"} << 4 << four;
        QTest::newRow("all three") << QStringList{"a.jpg", "b.cr2", "c.png"} << 5 << four;
        QTest::newRow("RAW and others") << QStringList{"a.cr2", "b.png"} << 6 << four;
    }
    // Checks the static classifier and then the dialog built from the same names, so a mix number
    // and the types offered for it cannot drift apart.
    void sourceMix()
    {
        QFETCH(QStringList, names);
        QFETCH(int, mix);
        QFETCH(QStringList, types);
        QCOMPARE(SaveFileDialog::sourceMix(photos(names)), mix);
        SaveFileDialog dialog(photos(names));
        QCOMPARE(entries(child<QComboBox>(dialog, "saveFileType")), types);
    }

    // JPEG sources offer just two types, so a stored 2 matches neither of them, and the box has to
    // show its first entry instead of staying blank.
    void storedTypeNotOfferedFallsBackToTheFirst()
    {
        QSettings().setValue(QStringLiteral("iSaveTypeOption"), 2);
        SaveFileDialog dialog(photos({"a.jpg", "b.jpg", "c.jpg"}));
        QCOMPARE(child<QComboBox>(dialog, "saveFileType")->currentText(), QStringLiteral("JPEG"));
        QCOMPARE(child<QLabel>(dialog, "fileCountLabel")->text(), QStringLiteral("Saving 3 photos:"));
    }

    // The store is empty here, which elsewhere reads as type 0 and means JPEG. A list with only
    // RAW photos must still start at its own first entry, TIFF 16bpp. The count label also checks
    // the singular form, "1 photo" against "3 photos" above.
    void onlyRawStartsAtTiff16()
    {
        SaveFileDialog dialog(photos({"IMG_1.CR2"}));
        QCOMPARE(child<QComboBox>(dialog, "saveFileType")->currentText(), QStringLiteral("TIFF 16bpp"));
        QVERIFY(child<QLabel>(dialog, "exampleFileName")->text().endsWith(QLatin1String(".tif")));
        QCOMPARE(child<QLabel>(dialog, "fileCountLabel")->text(), QStringLiteral("Saving 1 photo:"));
    }

    // The stored option is not the position in the box. The entry chosen here sits at index 2 of
    // the four, yet both the signal and the settings must carry 4.
    void rawAndPngChooseRawToTiff16()
    {
        SaveFileDialog dialog(photos({"IMG_1.CR2", "b.png"}));
        QSignalSpy saved(&dialog, &SaveFileDialog::requestSaveImages);
        auto *type = child<QComboBox>(dialog, "saveFileType");
        QCOMPARE(type->count(), 4);
        // Looked up by text, so the test does not depend on the order of the entries.
        type->setCurrentIndex(type->findText(QStringLiteral("RAW to TIFF 16bpp, others to JPEG")));
        QCOMPARE(child<QLabel>(dialog, "exampleFileName")->text(), QStringLiteral("IMG_1_Lumetta.jpg"));
        child<QPushButton>(dialog, "saveButton")->click();
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).value<SaveDialogOptions>().saveTypeOption, 4);
        QCOMPARE(QSettings().value(QStringLiteral("iSaveTypeOption")).toInt(), 4);
    }

    // Index 1 is the custom name with a counter. The counter starts at 1 and follows the name with
    // no separator, so "Trip" becomes Trip1.jpg.
    void customNameExample()
    {
        SaveFileDialog dialog(photos({"a.jpg"}));
        child<QComboBox>(dialog, "fileNamePredefinedOptions")->setCurrentIndex(1);
        QVERIFY(child<QLineEdit>(dialog, "customFileName")->isEnabled());
        child<QLineEdit>(dialog, "customFileName")->setText(QStringLiteral("Trip"));
        QCOMPARE(child<QLabel>(dialog, "exampleFileName")->text(), QStringLiteral("Trip1.jpg"));
    }

    void customWithoutFolderOpensTheChooser()
    {
        int asked = 0;
        ModalSeam::setFolderChooser([&](QWidget *, const QString &, const QString &) {
            ++asked;
            return QString(); // cancelled
        });
        SaveFileDialog dialog(photos({"a.jpg"}));
        auto *location = child<QComboBox>(dialog, "saveLocation");
        // The chooser runs inside this call, so its effects can be checked on the next line. An
        // empty answer puts the box back to index 0, and that change must not ask again, which is
        // why the count stays at 1.
        location->setCurrentIndex(1);
        QCOMPARE(asked, 1);
        QCOMPARE(location->currentIndex(), 0);
        QCOMPARE(location->currentText(), QStringLiteral("Same folder as original"));
        QCOMPARE(child<QComboBox>(dialog, "customSaveLocation")->count(), 0);
        QVERIFY(!child<QPushButton>(dialog, "choose")->isEnabled());
    }

    void saveStoresEveryKey_data()
    {
        QTest::addColumn<bool>("useNextTime");
        QTest::newRow("box off") << false;
        QTest::newRow("box on") << true;
    }
    // Sets the controls away from the values an empty store gives, so a key that was not written
    // reads back as its default and fails. The "use next time" box changes only its own key: the
    // choices are stored in both rows.
    void saveStoresEveryKey()
    {
        QFETCH(bool, useNextTime);
        ModalSeam::setFolderChooser(
            [](QWidget *, const QString &, const QString &) { return QStringLiteral("/out"); });
        SaveFileDialog dialog(photos({"a.jpg", "b.png"}));
        // Choosing the custom location with no folder known opens the chooser at once, so the
        // chooser has to be set before this line. Its answer, "/out", becomes the stored folder.
        child<QComboBox>(dialog, "saveLocation")->setCurrentIndex(1);
        child<QCheckBox>(dialog, "putInSubFolder")->setChecked(true);
        child<QLineEdit>(dialog, "customSubfolderName")->setText(QStringLiteral("Done"));
        child<QComboBox>(dialog, "fileNamePredefinedOptions")->setCurrentIndex(2);
        child<QLineEdit>(dialog, "customFileName")->setText(QStringLiteral("_v2"));
        child<QComboBox>(dialog, "saveFileType")->setCurrentIndex(1);
        child<QComboBox>(dialog, "outputColorSpaceComboBox")->setCurrentIndex(2);
        child<QCheckBox>(dialog, "reduceSize")->setChecked(true);
        child<QComboBox>(dialog, "sizeReductionOptions")->setCurrentIndex(4);
        // Searched for as QAbstractButton, which leaves the dialog free to use another button
        // class. This choice is stored as overwrite mode 2.
        dialog.findChild<QAbstractButton *>(QStringLiteral("radioStop"))->setChecked(true);
        child<QCheckBox>(dialog, "saveSettings")->setChecked(useNextTime);
        child<QPushButton>(dialog, "saveButton")->click();

        // QSettings objects for the same store share their data within a process, so this new one
        // sees what the dialog wrote without waiting for a sync.
        QSettings s;
        QCOMPARE(s.value("iSaveLocationOption").toInt(), 1);
        QCOMPARE(s.value("sCustomSaveLocation").toString(), QStringLiteral("/out"));
        QCOMPARE(s.value("bSubFolder").toBool(), true);
        QCOMPARE(s.value("sSubfolder").toString(), QStringLiteral("Done"));
        QCOMPARE(s.value("iPresetFileNameOption").toInt(), 2);
        QCOMPARE(s.value("sCustomName").toString(), QStringLiteral("_v2"));
        QCOMPARE(s.value("iOverwriteMode").toInt(), 2);
        QCOMPARE(s.value("iSaveTypeOption").toInt(), 1);
        QCOMPARE(s.value("iSaveColorSpaceOption").toInt(), 2);
        QCOMPARE(s.value("bResize").toBool(), true);
        QCOMPARE(s.value("iResizeMode").toInt(), 4);
        // The test never touches the quality, so 0.93 is the value the dialog supplies by itself.
        QCOMPARE(s.value("fJpegQuality").toFloat(), 0.93f);
        QCOMPARE(s.value("bShouldUsePreservedSettings").toBool(), useNextTime);

        // Reads the same keys back without a dialog. The colour space and the resize mode arrive
        // inside outputSettings, where the save takes them from.
        const SaveDialogOptions back = SaveFileDialog::loadPreservedOptions();
        QCOMPARE(back.customName, QStringLiteral("_v2"));
        QCOMPARE(back.outputSettings.colourSpaceCode, 2);
        QCOMPARE(back.outputSettings.resizeMode, 4);
    }

    void lastTenCustomFoldersComeBackInOrder()
    {
        int n = 0;
        ModalSeam::setFolderChooser(
            [&](QWidget *, const QString &, const QString &) { return QStringLiteral("/f%1").arg(++n); });
        {
            // The scope ends the first dialog before the second one opens, so the folders can only
            // come back through the settings.
            SaveFileDialog dialog(photos({"a.jpg"}));
            // This asks once and gives /f1. The twelve clicks below add /f2 to /f13, thirteen
            // folders in all, of which the last ten, /f4 to /f13, are expected.
            child<QComboBox>(dialog, "saveLocation")->setCurrentIndex(1); // the first folder
            for (int i = 0; i < 12; ++i)
                child<QPushButton>(dialog, "choose")->click();
            child<QPushButton>(dialog, "saveButton")->click();
        }
        SaveFileDialog again(photos({"a.jpg"}));
        QStringList expected;
        for (int i = 4; i <= 13; ++i)
            expected << QStringLiteral("/f%1").arg(i);
        QCOMPARE(entries(child<QComboBox>(again, "customSaveLocation")), expected);
        QCOMPARE(child<QComboBox>(again, "customSaveLocation")->currentText(), QStringLiteral("/f13"));
    }

    // With nothing stored each option reads as zero, and that includes the JPEG quality, which is
    // 0 here and not the 0.93 that a dialog writes on Save.
    void preservedOptionsOfAnEmptyStore()
    {
        const SaveDialogOptions options = SaveFileDialog::loadPreservedOptions();
        QCOMPARE(options.saveLocationOption, 0);
        QCOMPARE(options.saveTypeOption, 0);
        QCOMPARE(options.saveColorSpaceOption, 0);
        QCOMPARE(options.overwriteMode, 0);
        QCOMPARE(bool(options.outputSettings.resize), false);
        QCOMPARE(options.outputSettings.jpegQuality, 0.0f);
    }

    // init() left the store empty, so an empty key list proves that neither opening the dialog nor
    // cancelling it wrote anything.
    void cancelWritesNothing()
    {
        SaveFileDialog dialog(photos({"a.jpg"}));
        QSignalSpy saved(&dialog, &SaveFileDialog::requestSaveImages);
        child<QPushButton>(dialog, "cancelButton")->click();
        QCOMPARE(saved.count(), 0);
        QVERIFY(QSettings().allKeys().isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void grabUnderX()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real X server (xvfb-run)");
        SaveFileDialog dialog(photos({"rocket.jpg", "chelsea.png"}));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A window counts as exposed before its painting is sure to be finished, hence the extra
        // wait.
        QTest::qWait(100);
        const QImage grab = dialog.grab().toImage();
        const QString out = QStringLiteral(LUMETTA_BIN_DIR "/grabs/savefiledialog.png");
        // QImage::save() does not create folders, so the path is made first.
        QDir().mkpath(QFileInfo(out).path());
        QVERIFY(grab.save(out));
        QCOMPARE(grab.pixelColor(2, grab.height() / 2), QColor(42, 42, 42)); // the sheet's background
        // Each comparison adds 1 for a light pixel in the top left 200 by 40 area. The background
        // has a grey value of 42, far below 150, so more than 30 light pixels can only come from
        // something drawn over it.
        int light = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                light += qGray(grab.pixel(x, y)) > 150;
        QVERIFY(light > 30); // "Saving 2 photos:" drawn
    }

  private:
    QTranslator m_english;
};

// Supplies main(). The .moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(SaveFileDialogTest)
#include "tst_savefiledialog.moc"
