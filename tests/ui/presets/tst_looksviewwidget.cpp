/*
 * Drives the looks side panel as a user does, by clicks on its buttons and list rows, and checks
 * that the model, both views and the strength control agree. What should outlast a panel goes
 * through QSettings, which is kept in a temporary folder and cleared before each test. The tests
 * of stored state therefore destroy one Panel and build a second from the same settings.
 */
#include "model/params/lutid.h"
#include "resources/styleresources.h"
#include "tests/fakes/fakevekplatform.h"
#include "tests/ui/presets/lookfixtures.h"
#include "ui/panels/strengthwidget.h"
#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"
#include "ui/presets/looksmodel.h"
#include "ui/presets/looksthumbnailcategoryview.h"
#include "ui/presets/looksviewwidget.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace
{
// The side panel over groups "Nature" (Forest, Sea) and "Black-White" (Soft, Forest).
struct Panel {
    // "Forest" stands in both groups on purpose: a name alone does not tell which look is meant.
    QList<LookGroup *> groups{group("Nature", {"Forest", "Sea"}), group("Black-White", {"Soft", "Forest"})};
    std::unique_ptr<LooksViewWidget> panel{new LooksViewWidget};
    Panel()
    {
        panel->setLookGroups(groups);
        panel->resize(300, 600);
    }
    ~Panel()
    {
        // The panel and its model go first, while the groups they show are alive; the groups are
        // freed after that.
        panel.reset();
        qDeleteAll(groups);
    }
    LooksModel *model() const { return panel->looksModel(); }
    // Looked up afresh on each call, so the row stays right when a favourites group is inserted
    // above or removed.
    QModelIndex row(const Look *look) const { return model()->indexOf(look); }
    Look *look(int g, int r) const { return groups[g]->looks().at(r); }
    // A click on a row of the list, as a person makes it.
    void click(const QModelIndex &at)
    {
        QTreeView *tree = panel->textView();
        // A row that is scrolled out of sight or lies under a closed group has no usable
        // rectangle, so callers expand the list first. The rectangle is in viewport coordinates,
        // hence the click goes to the viewport.
        tree->scrollTo(at);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(at).center());
    }
    // Found by object name: if the control is renamed, this returns null and the tests that use it
    // crash.
    StrengthWidget *strength() const { return panel->findChild<StrengthWidget *>("lookStrength"); }
};
} // namespace

class TestLooksViewWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

  private slots:
    void initTestCase()
    {
        registerStyleResources();
        qRegisterMetaType<Look *>();
        // A default-constructed QSettings takes this format, and a new path affects only objects
        // made afterwards, so both calls come before the first use.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    }
    // Qt Test calls this before each test and each data row, so a view or favourite stored by one
    // cannot reach the next.
    void init() { QSettings().clear(); }

    void viewAndFoldComeBack()
    {
        {
            // The block ends the first panel's life, leaving the settings as the only way its
            // state can reach the second one.
            Panel p;
            p.panel->show();
            QVERIFY(p.panel->thumbnailView()->isVisible());
            QVERIFY(p.panel->findChild<QToolButton *>("showButton")->isChecked());
            p.panel->findChild<QPushButton *>("listViewButton")->click();
            p.panel->findChild<QToolButton *>("showButton")->click();
        }
        Panel again;
        again.panel->show();
        QVERIFY(!again.panel->findChild<QToolButton *>("showButton")->isChecked());
        QCOMPARE(again.panel->findChild<QToolButton *>("showButton")->arrowType(), Qt::RightArrow);
        QVERIFY(again.panel->findChild<QPushButton *>("listViewButton")->isChecked());
    }

    void listClicksSetAndClearTheLook()
    {
        // Written before the panel is built, because the stored view is what it starts with; here
        // that is the list.
        QSettings().setValue("LooksPanelView", 1);
        Panel p;
        p.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.panel.get()));
        p.panel->textView()->expandAll();
        QSignalSpy changed(p.model(), &LooksModel::currentLookChanged);
        p.click(p.row(p.look(0, 1)));
        QCOMPARE(p.model()->currentIndex(), p.row(p.look(0, 1)));
        QVERIFY(changed.count() >= 1);
        // The thumbnail view follows.
        QCOMPARE(p.panel->thumbnailView()->selectionModel()->currentIndex(), p.row(p.look(0, 1)));
        // A group row leaves the look as it was.
        p.click(p.model()->index(1, 0));
        QCOMPARE(p.model()->currentIndex(), p.row(p.look(0, 1)));
        // The chosen look again: no look, nothing selected in either view.
        p.click(p.row(p.look(0, 1)));
        p.click(p.row(p.look(0, 1)));
        QVERIFY(!p.model()->currentIndex().isValid());
        // Group rows have no parent and may stay selected; only a selected look is an error.
        for (const QModelIndex &at : p.panel->textView()->selectionModel()->selectedIndexes())
            QVERIFY(!at.parent().isValid());
        QVERIFY(!p.panel->thumbnailView()->selectionModel()->isSelected(p.row(p.look(0, 1))));
    }

    void strengthFollowsTheLook_data()
    {
        QTest::addColumn<bool>("withLook");
        QTest::addColumn<bool>("zeroLut");
        QTest::addColumn<bool>("enabled");
        // The control needs both a chosen look and a LUT in the parameters. The two other rows
        // each take away one of them.
        QTest::newRow("look and LUT") << true << false << true;
        QTest::newRow("no look") << false << false << false;
        QTest::newRow("zero LUT") << true << true << false;
    }
    void strengthFollowsTheLook()
    {
        QFETCH(bool, withLook);
        QFETCH(bool, zeroLut);
        QFETCH(bool, enabled);
        Panel p;
        if (withLook)
            p.model()->setCurrentIndex(p.row(p.look(0, 0)));
        QVEKParams params;
        if (!zeroLut)
            params.layerParams(0).outLUT = guidFromHex(p.look(0, 0)->id().toLatin1());
        params.layerParams(0).iOutLUTstrength = 63;
        QSignalSpy strength(p.panel.get(), &LooksViewWidget::strengthChanged);
        p.panel->setParams(&params);
        QCOMPARE(p.strength()->isEnabled(), enabled);
        // The strength is shown even where the control is disabled, so this holds for all three
        // rows.
        QCOMPARE(p.strength()->value(), 63);
        QCOMPARE(strength.count(), 0); // showing is no edit
        p.panel->setParams(nullptr);
        QVERIFY(!p.strength()->isEnabled());
        // A value the control reports goes out unchanged; fillParams writes it.
        emit p.strength()->valueChanged(40, true);
        QCOMPARE(strength.count(), 1);
        QCOMPARE(strength.at(0).at(0).toInt(), 40);
        QCOMPARE(strength.at(0).at(1).toBool(), true);
        p.panel->fillParams(&params);
        QCOMPARE(params.layerParams(0).iOutLUTstrength, p.strength()->value());
    }

    void favouritesComeAndGoAndSurviveARestart()
    {
        {
            Panel p;
            // The look of the second group is starred first, so the order expected after the
            // restart differs from the order of the groups.
            p.panel->addLookToFavorites(p.look(1, 1), true); // Forest of Black-White
            p.panel->addLookToFavorites(p.look(0, 0), true); // Forest of Nature
            QCOMPARE(p.model()->index(0, 0).data().toString(), QStringLiteral("Favorites"));
            QVERIFY(p.panel->thumbnailView()->groupWidget(p.model()->index(0, 0)));
            QVERIFY(p.look(0, 0)->isFavorite());
            // Saved while both are starred. The removals below are not saved, so the next panel
            // still finds two entries.
            p.panel->saveFavorites();
            p.panel->addLookToFavorites(p.look(0, 0), false);
            p.panel->addLookToFavorites(p.look(1, 1), false);
            QCOMPARE(p.model()->index(0, 0).data().toString(), QStringLiteral("Nature"));
            // Removing the last favourite takes the whole group away, and Nature is the first row
            // again.
            QVERIFY(!p.panel->favoritesGroup());
        }
        Panel p;
        p.panel->loadFavorites();
        QVERIFY(p.panel->favoritesGroup());
        QStringList ids;
        for (Look *copy : p.panel->favoritesGroup()->looks())
            ids << copy->id();
        // The second panel has Look objects of its own, so ids are compared and not pointers. The
        // order is that of starring.
        QCOMPARE(ids, (QStringList{p.look(1, 1)->id(), p.look(0, 0)->id()}));
        // A stored look that is gone makes no empty group.
        QSettings().remove(LooksViewWidget::kFavoritesKey);
        QSettings s;
        s.beginWriteArray(LooksViewWidget::kFavoritesKey, 1);
        s.setArrayIndex(0);
        s.setValue("group", "Nature");
        s.setValue("id", "0123456789abcdef0123456789abcdef");
        s.endArray();
        Panel other;
        // The writer above is still open, but QSettings objects of one process see each other's
        // changes at once.
        other.panel->loadFavorites();
        QVERIFY(!other.panel->favoritesGroup());
    }

    void thumbnailsWaitForTheView()
    {
        auto hub = FakePlatformHub::install();
        QSettings().setValue("LooksPanelView", 1);
        {
            Panel p;
            p.panel->show();
            QVERIFY(QTest::qWaitForWindowExposed(p.panel.get()));
            p.panel->generateThumbnails("/a.jpg", nullptr);
            p.panel->generateThumbnails("/b.jpg", nullptr);
            QTest::qWait(50);
            // While the list is showing, neither request may open a photo. Once the thumbnails are
            // shown, only the last path is opened, and only once.
            QCOMPARE(hub->count(FakeOp::Open), 0);
            p.panel->findChild<QPushButton *>("thumbnailViewButton")->click();
            QTRY_COMPARE(hub->count(FakeOp::Open), 1);
            QCOMPARE(hub->calls(FakeOp::Open).front().path, QStringLiteral("/b.jpg"));
        }
        QTRY_COMPARE(hub->alive(), 0);
    }
};

QTEST_MAIN(TestLooksViewWidget)
#include "tst_looksviewwidget.moc"
