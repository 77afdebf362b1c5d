#include "model/presets/svgicon.h"
#include "resources/presetresources.h"
#include "resources/styleresources.h"
#include "tests/ui/presets/presetfixtures.h"
#include "ui/presets/dropnamecollisiondialog.h"
#include "ui/presets/newpresetdialog.h"
#include "ui/presets/presetmanager.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QtTest>

// The preset dialogs on a real X server, over a window showing a real photo,
// with the application's style sheet and font: grabbed from the screen, checked
// and written under the build folder for a person to look at.
namespace
{

const QColor kAccent(0x46, 0xD2, 0xF2);

QString screenshotFolder()
{
    const QString folder = QStringLiteral(LUMETTA_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

QImage grabFromScreen(QWidget *window)
{
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

struct Census {
    int accent = 0;
    int white = 0;
};

// Exact accent and exact white pixels inside a rectangle of the image.
Census census(const QImage &image, const QRect &rect)
{
    Census result;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour == kAccent)
                ++result.accent;
            else if (colour == Qt::white)
                ++result.white;
        }
    }
    return result;
}

} // namespace

class TestPresetDialogsX11 : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void savePresetShowsTheChosenIconInTheAccent();
    void duplicatedPresetDialog();
    void iconSheet();
    void cleanupTestCase() { delete m_photoWindow; }

  private:
    QLabel *m_photoWindow = nullptr;
};

void TestPresetDialogsX11::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X server (run under xvfb-run)");
#if defined(__SANITIZE_THREAD__)
    // The X platform talks to D-Bus on a thread of its own, and Qt's type
    // registry and event loop take locks the race detector cannot see inside the
    // uninstrumented Qt libraries; these dialogs start no thread of their own.
    QSKIP("the X platform's own threads race inside Qt under the race detector");
#endif
    registerPresetResources();
    registerStyleResources();
    qApp->setStyleSheet(readStyleSheet(":/Style/stylesheet.css"));
    qApp->setFont(QFont("Open Sans", 12));

    const QImage photo(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
    QVERIFY(!photo.isNull());
    m_photoWindow = new QLabel;
    m_photoWindow->setPixmap(QPixmap::fromImage(photo.scaled(800, 800, Qt::KeepAspectRatio)));
    m_photoWindow->setGeometry(0, 0, 800, 800);
    m_photoWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_photoWindow));
}

void TestPresetDialogsX11::savePresetShowsTheChosenIconInTheAccent()
{
    PresetManager manager;
    manager.setPresetGroups(
        {namedGroup("Lumetta Ondrima", {"Aurelle"}, true), namedGroup("Portraits", {"Warm"})});
    NewPresetDialog dialog(&manager, true, m_photoWindow);
    dialog.setPresetName("Astronaut glow");
    dialog.setDescription("Soft light on faces, a little warmth.");
    const QString car = ":/Style/preset_icons/527-car.svg";
    dialog.setIconName(car);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(200);

    const QImage shot = grabFromScreen(&dialog);
    QVERIFY(shot.save(screenshotFolder() + "/savepresetdialog.png"));
    QCOMPARE(dialog.iconName(), car);

    auto *list = dialog.findChild<QListView *>("iconList");
    QVERIFY(list);
    QModelIndex carIndex, otherIndex;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        const QString path = index.data(Qt::UserRole).toString();
        if (path == car)
            carIndex = index;
        else if (path.endsWith("652-moon.svg"))
            otherIndex = index;
    }
    QVERIFY(carIndex.isValid() && otherIndex.isValid());
    const QPoint origin = list->viewport()->mapTo(&dialog, QPoint(0, 0));
    const QRect carRect = list->visualRect(carIndex).translated(origin);
    const QRect otherRect = list->visualRect(otherIndex).translated(origin);
    QVERIFY(shot.rect().contains(carRect));
    QVERIFY(shot.rect().contains(otherRect));

    const Census chosen = census(shot, carRect);
    const Census other = census(shot, otherRect);
    QVERIFY2(chosen.accent > 60 && chosen.white == 0,
             qPrintable(QString("car: %1 accent, %2 white").arg(chosen.accent).arg(chosen.white)));
    QVERIFY2(other.white > 60 && other.accent == 0,
             qPrintable(QString("moon: %1 white, %2 accent").arg(other.white).arg(other.accent)));
    // Every listed icon but the chosen one is drawn white, never in the accent.
    const QRect strip(origin, list->viewport()->size());
    const Census all = census(shot, strip);
    QCOMPARE(all.accent, chosen.accent);

    // The dialog stands over the photo's window: the screen shows both.
    const QImage screen =
        dialog.screen()->grabWindow(0, 0, 0, 1000, 850).toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(screen.save(screenshotFolder() + "/savepresetdialog-over-photo.png"));
    QSet<QRgb> photoColours;
    for (int y = 0; y < 800; y += 16) {
        for (int x = 0; x < 800; x += 16) {
            if (!dialog.frameGeometry().contains(x, y))
                photoColours.insert(screen.pixel(x, y));
        }
    }
    QVERIFY2(photoColours.size() > 50, qPrintable(QString::number(photoColours.size())));

    // The dialog is dark, as the application's style sheet makes it.
    const QColor corner = shot.pixelColor(3, shot.height() - 3);
    QVERIFY2(corner.lightness() < 80, qPrintable(corner.name()));
}

void TestPresetDialogsX11::duplicatedPresetDialog()
{
    std::unique_ptr<PresetGroup> group(namedGroup("Portraits", {"Warm", "Warm 1"}));
    DropNameCollisionDialog dialog(namedPreset("Warm"), group.get(), m_photoWindow);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(200);
    const QImage shot = grabFromScreen(&dialog);
    QVERIFY(shot.save(screenshotFolder() + "/duplicatedpresetdialog.png"));
    QCOMPARE(dialog.newName(), QString("Warm 2"));
    // Text is drawn: the label's area is not one flat colour.
    auto *label = dialog.findChild<QLabel *>("label");
    const QRect area(label->mapTo(&dialog, QPoint(0, 0)), label->size());
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            colours.insert(shot.pixel(x, y));
    QVERIFY(colours.size() > 5);
}

void TestPresetDialogsX11::iconSheet()
{
    // Every preset icon, off (white) and on (accent), for a person to look at.
    const QStringList files = QDir(":/Style/preset_icons").entryList(QDir::Files);
    QImage sheet(8 * 2 * 44, ((files.size() + 7) / 8) * 44, QImage::Format_RGB32);
    sheet.fill(QColor(42, 42, 42));
    QPainter painter(&sheet);
    for (int i = 0; i < files.size(); ++i) {
        const QIcon icon = SvgIcon(":/Style/preset_icons/" + files.at(i), QSize(36, 36)).icon();
        const QPoint at((i % 8) * 88 + 4, (i / 8) * 44 + 4);
        painter.drawPixmap(at, icon.pixmap(QSize(36, 36), QIcon::Normal, QIcon::Off));
        painter.drawPixmap(at + QPoint(44, 0), icon.pixmap(QSize(36, 36), QIcon::Normal, QIcon::On));
    }
    painter.end();
    QVERIFY(sheet.save(screenshotFolder() + "/preseticons.png"));
}

QTEST_MAIN(TestPresetDialogsX11)
#include "tst_presetdialogs_x11.moc"
