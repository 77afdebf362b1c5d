#include "presetfixtures.h"
#include "ui/presets/presetcarousel.h"

#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace
{
struct Strip {
    QList<PresetGroup *> groups{namedGroup("Seven", {"1", "2", "3", "4", "5", "6", "7"}),
                                namedGroup("Two", {"a", "b"})};
    PresetGroup *favorites = namedGroup("Favorites", {}, true);
    PresetCarousel carousel;
    Strip()
    {
        carousel.setFavoritesGroup(favorites);
        carousel.resize(400, 60);
        carousel.setPresetGroups(groups);
    }
    ~Strip()
    {
        qDeleteAll(groups);
        delete favorites;
    }
    int checkedButton() const
    {
        const QList<QToolButton *> buttons = carousel.buttons();
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked())
                return i;
        return -1;
    }
    QList<int> litButtons() const
    {
        QList<int> lit;
        const QList<QToolButton *> buttons = carousel.buttons();
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked())
                lit << i;
        return lit;
    }
};
} // namespace

class TestPresetCarousel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

  private slots:
    void initTestCase()
    {
        qRegisterMetaType<QSharedPointer<Preset>>();
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    }
    void init() { QSettings().clear(); }

    void sevenPresetsMakeSevenButtons()
    {
        Strip s;
        s.carousel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.carousel));
        QCOMPARE(s.carousel.currentGroup(), s.groups[0]);
        QCOMPARE(s.carousel.buttons().size(), 7);
        for (QToolButton *button : s.carousel.buttons())
            QCOMPARE(button->size(), QSize(100, 50));
        QCOMPARE(s.carousel.findChild<QWidget *>(QStringLiteral("presetButtonsWidget"))->width(), 700);
        QVERIFY(!s.carousel.findChild<QPushButton *>(QStringLiteral("previousButton"))->isVisible());
        QVERIFY(s.carousel.findChild<QPushButton *>(QStringLiteral("nextButton"))->isVisible());
        QCOMPARE(s.checkedButton(), -1);
    }

    void keyThreeAsksForTheThirdPreset()
    {
        Strip s;
        s.carousel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.carousel));
        s.carousel.setFocus();
        QSignalSpy asked(&s.carousel, &PresetCarousel::requestActivatePreset);
        QTest::keyClick(&s.carousel, Qt::Key_3);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(0).value<QSharedPointer<Preset>>(), s.groups[0]->presets().at(2));
        s.carousel.setCurrentPreset(s.groups[0]->presets().at(2));
        QCOMPARE(s.checkedButton(), 2);
        QTest::keyClick(&s.carousel, Qt::Key_3); // already current
        QCOMPARE(asked.count(), 1);
        QTest::keyClick(&s.carousel, Qt::Key_9); // beyond the group
        QCOMPARE(asked.count(), 1);
    }

    // Only the photo's preset is lit: a click the window does not answer lights
    // nothing, a click on the lit one keeps it lit, and a group shown again
    // lights the photo's preset in it.
    void exactlyThePhotosPresetIsLit()
    {
        Strip s;
        const QList<QToolButton *> seven = s.carousel.buttons();
        QTest::mouseClick(seven[1], Qt::LeftButton);
        QCOMPARE(s.litButtons(), QList<int>());

        s.carousel.setCurrentPreset(s.groups[0]->presets().at(3));
        QCOMPARE(s.litButtons(), QList<int>{3});
        QTest::mouseClick(seven[1], Qt::LeftButton); // refused by the window
        QCOMPARE(s.litButtons(), QList<int>{3});
        QTest::mouseClick(seven[3], Qt::LeftButton); // the lit one again
        QCOMPARE(s.litButtons(), QList<int>{3});

        // The window answers a request with the photo's new preset.
        connect(&s.carousel, &PresetCarousel::requestActivatePreset, &s.carousel,
                &PresetCarousel::setCurrentPreset);
        QTest::mouseClick(seven[5], Qt::LeftButton);
        QCOMPARE(s.litButtons(), QList<int>{5});

        // Another group shown by the user and the first shown again.
        auto *combo = s.carousel.findChild<QComboBox *>(QStringLiteral("groupComboBox"));
        combo->setCurrentIndex(1);
        QCOMPARE(s.litButtons(), QList<int>());
        combo->setCurrentIndex(0);
        QCOMPARE(s.litButtons(), QList<int>{5});

        // A photo holds its own copy of the preset it was given: the copy
        // lights its member; once the user changed it (it belongs to no group
        // then) nothing is lit.
        auto copy = QSharedPointer<Preset>::create();
        copy->copyFrom(s.groups[0]->presets().at(2));
        s.carousel.setCurrentPreset(copy);
        QCOMPARE(s.litButtons(), QList<int>{2});
        copy->group = nullptr;
        s.carousel.setCurrentPreset(copy);
        QCOMPARE(s.litButtons(), QList<int>());

        // A photo with a preset of the other group, then one with none.
        s.carousel.setCurrentPreset(s.groups[1]->presets().at(1));
        QCOMPARE(s.carousel.currentGroup(), s.groups[1]);
        QCOMPARE(s.litButtons(), QList<int>{1});
        s.carousel.setCurrentPreset({});
        QCOMPARE(s.litButtons(), QList<int>());
    }

    void favouritesAreSticky()
    {
        Strip s;
        QSharedPointer<Preset> copy = namedPreset("fav", 1, true);
        s.favorites->addPreset(copy);
        s.carousel.insertGroup(s.favorites, 0);
        auto *combo = s.carousel.findChild<QComboBox *>(QStringLiteral("groupComboBox"));
        combo->setCurrentIndex(0); // the user picks Favorites
        QCOMPARE(s.carousel.currentGroup(), s.favorites);
        QCOMPARE(QSettings().value("FavoritesGroupSelected").toBool(), true);
        s.carousel.setCurrentPreset(copy);
        QCOMPARE(s.checkedButton(), 0);
        s.carousel.setCurrentPreset(s.groups[1]->presets().at(0)); // applied from another group
        QCOMPARE(s.carousel.currentGroup(), s.favorites);
        QCOMPARE(s.checkedButton(), -1);
        // A user group of the same name is an ordinary group.
        auto *impostor = namedGroup("Favorites", {"x"});
        s.carousel.appendGroup(impostor);
        QCOMPARE(s.carousel.currentGroup(), s.favorites);
        s.carousel.presetGroupAboutToBeRemoved(impostor);
        delete impostor;
        // Removing the shown group shows the first remaining one.
        s.carousel.presetGroupAboutToBeRemoved(s.favorites);
        QCOMPARE(s.carousel.currentGroup(), s.groups[0]);
        s.carousel.presetGroupAboutToBeRemoved(s.groups[0]);
        s.carousel.presetGroupAboutToBeRemoved(s.groups[1]);
        QCOMPARE(s.carousel.currentGroup(), nullptr);
        QVERIFY(s.carousel.buttons().isEmpty());
    }

    void toolTipsAndElision()
    {
        Strip s;
        auto *group = namedGroup("Long");
        QSharedPointer<Preset> wide = namedPreset("A preset name far wider than one button", 5);
        wide->descriptions.insert("user", "Soft");
        group->addPreset(wide);
        group->addPreset(namedPreset("Plain", 6));
        s.carousel.appendGroup(group);
        s.carousel.setCurrentPresetGroup(group, true);
        QToolButton *first = s.carousel.buttons().at(0);
        QVERIFY(first->text().endsWith(QChar(0x2026)));
        QCOMPARE(first->toolTip(),
                 QStringLiteral("<p><b>A preset name far wider than one button</b></p><p>Soft</p>"));
        QCOMPARE(s.carousel.buttons().at(1)->toolTip(), QStringLiteral("<p>Plain</p>"));
        // A preset added to the shown group rebuilds it; the photo's preset
        // stays lit.
        s.carousel.setCurrentPreset(wide);
        QCOMPARE(s.checkedButton(), 0);
        QSharedPointer<Preset> added = namedPreset("New", 7);
        group->addPreset(added);
        s.carousel.presetAdded(added);
        QCOMPARE(s.carousel.buttons().size(), 3);
        QCOMPARE(s.litButtons(), QList<int>{0});
        s.carousel.presetGroupAboutToBeRemoved(group);
        delete group;
    }
};

QTEST_MAIN(TestPresetCarousel)
#include "tst_presetcarousel.moc"
