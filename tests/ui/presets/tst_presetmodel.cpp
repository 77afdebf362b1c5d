/*
 * Exercises the preset tree model together with the delegate that draws its trash can, the
 * favourites manager and the thumbnail queue. Each test that needs rows builds its own small Tree,
 * acts through model indexes or the groups themselves, and then compares the model's rows with the
 * preset lists in the groups. The clash dialog is replaced by a callback and rendering by a fake
 * platform hub, so no test waits for a user. The Tree owns the groups and the model does not, so a
 * test that creates one must append it to the Tree's list or delete it itself.
 */
#include "presetfixtures.h"
#include "tests/fakes/fakevekplatform.h"
#include "ui/presets/presetdelegate.h"
#include "ui/presets/presetmodel.h"
#include "ui/presets/presetsfavoritesmanager.h"
#include "ui/presets/thumbnailprocessor.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>

namespace
{
// Groups W1 (writable: p, q), W2 (writable: r, p) and R (read-only: s).
struct Tree {
    // Owned here. The destructor body runs before the members are destroyed, so the groups are
    // deleted while the model still exists.
    QList<PresetGroup *> groups;
    PresetModel model;
    int asked = 0;
    Tree()
    {
        groups = {namedGroup("W1"), namedGroup("W2"), namedGroup("R", {"s"}, true)};
        // Uids run on across both groups: p=1, q=2 in W1, then r=3, p=4 in W2. The two p share a
        // name but not a uid, which the clash cases depend on.
        int uid = 1;
        for (const char *name : {"p", "q"})
            groups[0]->addPreset(namedPreset(name, uid++));
        for (const char *name : {"r", "p"})
            groups[1]->addPreset(namedPreset(name, uid++));
        model.setPresetGroups(groups);
    }
    ~Tree() { qDeleteAll(groups); }
    // Without a row this gives the group's own index; with one, the preset below that group.
    QModelIndex at(int group, int row = -1) const
    {
        const QModelIndex g = model.index(group, 0);
        return row < 0 ? g : model.index(row, 0, g);
    }
    // mimeData() hands ownership to its caller, so the payload is wrapped at once and lives as
    // long as the test holds it.
    std::unique_ptr<QMimeData> drag(int group, int row)
    {
        return std::unique_ptr<QMimeData>(model.mimeData({at(group, row)}));
    }
};
} // namespace

class TestPresetModel : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase()
    {
        // Signal spies keep arguments as QVariant, so these types must be registered before the
        // first spy is made. Qt Test calls initTestCase() ahead of the other slots.
        qRegisterMetaType<QSharedPointer<Preset>>();
        qRegisterMetaType<PresetGroup *>();
    }

    // The tester listens to the model's signals and fails the test by itself when rows and
    // announcements disagree, so most steps here need no check of their own.
    void passesTheModelTester()
    {
        Tree t;
        QAbstractItemModelTester tester(&t.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Added to the group directly, not through the model, so the model has to notice the
        // change and announce it.
        t.groups[0]->addPreset(namedPreset("new", 9));
        t.model.removePreset(t.groups[1]->presets().at(0));
        auto *extra = namedGroup("X", {"x"});
        t.model.insertGroup(extra, 99); // clamped to the end
        // W1, W2 and R take rows 0 to 2, so the position 99 becomes row 3.
        QCOMPARE(t.model.index(3, 0).data().toString(), QStringLiteral("X"));
        // Removing a group does not delete it, and this one is not in the Tree's list, hence the
        // delete that follows.
        t.model.removeGroup(extra);
        delete extra;
        t.model.setPresetGroups(t.groups);
    }

    void rolesAndFlags()
    {
        Tree t;
        QCOMPARE(t.at(0, 1).data().toString(), QStringLiteral("q"));
        QCOMPARE(t.at(0, 1).data(PresetModel::ObjectRole).value<Preset *>(),
                 t.groups[0]->presets().at(1).data());
        QVERIFY(!t.at(0).data(Qt::EditRole).isValid());
        QVERIFY(t.model.flags(t.at(0, 0)) & Qt::ItemIsDragEnabled);
        // A read-only group's preset cannot be dragged out, since a drop is a move and would take
        // it from its group.
        QVERIFY(!(t.model.flags(t.at(2, 0)) & Qt::ItemIsDragEnabled));
        QVERIFY(t.model.flags(t.at(0)) & Qt::ItemIsDropEnabled);
        // Both flags are masked together, so either one being set fails the check.
        QVERIFY(!(t.model.flags(t.at(2)) & (Qt::ItemIsDropEnabled | Qt::ItemIsEditable)));
    }

    void drops_data()
    {
        QTest::addColumn<int>("fromGroup");
        QTest::addColumn<int>("fromRow");
        // toRow is the row to insert before, or -1 for a drop on the group itself. w1 and w2 are
        // the names expected in the first two groups afterwards.
        QTest::addColumn<int>("toGroup");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("answer"); // the clash dialog's answer, -1 when it must not be asked
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("w1");
        QTest::addColumn<QStringList>("w2");
        // q leaves W1 and goes in before row 1 of W2, so r, p becomes r, q, p.
        QTest::newRow("between rows")
            << 0 << 1 << 1 << 1 << -1 << true << QStringList{"p"} << QStringList{"r", "q", "p"};
        QTest::newRow("on the group row appends")
            << 0 << 1 << 1 << -1 << -1 << true << QStringList{"p"} << QStringList{"r", "p", "q"};
        // A drop inside the same group does not reorder it; it is turned down and both lists stay
        // as they were.
        QTest::newRow("own group refused")
            << 0 << 1 << 0 << 0 << -1 << false << QStringList{"p", "q"} << QStringList{"r", "p"};
        // W1's p meets the p in W2. Answer 0 must leave both groups unchanged and report the drop
        // as refused.
        QTest::newRow("clash cancelled")
            << 0 << 0 << 1 << -1 << 0 << false << QStringList{"p", "q"} << QStringList{"r", "p"};
        // Although the drop points at row 0, the p in W2 stays at row 1: overwriting ignores the
        // drop position. The dragged p still leaves W1.
        QTest::newRow("clash overwrites in place")
            << 0 << 0 << 1 << 0 << 1 << true << QStringList{"q"} << QStringList{"r", "p"};
        // Answer 2 uses the name the callback fills in, so the moved preset arrives at the end as
        // p2.
        QTest::newRow("clash saved as new")
            << 0 << 0 << 1 << -1 << 2 << true << QStringList{"q"} << QStringList{"r", "p", "p2"};
    }
    void drops()
    {
        QFETCH(int, fromGroup);
        QFETCH(int, fromRow);
        QFETCH(int, toGroup);
        QFETCH(int, toRow);
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        QFETCH(QStringList, w1);
        QFETCH(QStringList, w2);
        Tree t;
        QAbstractItemModelTester tester(&t.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The name is filled in for every answer, so the cancel and overwrite rows also show that
        // it is ignored there.
        t.model.setClashAsker([&](const QSharedPointer<Preset> &, PresetGroup *, QString *name) {
            ++t.asked;
            *name = QStringLiteral("p2");
            return answer;
        });
        // Holding shared pointers keeps both presets alive even after one has left its group.
        const QSharedPointer<Preset> dragged = t.groups[fromGroup]->presets().at(fromRow);
        const QSharedPointer<Preset> existing = t.groups[1]->findPreset(QStringLiteral("p"));
        const qint32 existingUid = existing->uid;
        // Marks the dragged preset's content, so that an overwrite can be told from keeping the
        // old preset.
        dragged->descriptions.insert(QStringLiteral("user"), QStringLiteral("dragged"));
        auto data = t.drag(fromGroup, fromRow);
        QCOMPARE(t.model.dropMimeData(data.get(), Qt::MoveAction, toRow, 0, t.at(toGroup)), accepted);
        QCOMPARE(t.asked, answer < 0 ? 0 : 1);
        QCOMPARE(presetNames(t.groups[0]), w1);
        QCOMPARE(presetNames(t.groups[1]), w2);
        // The lists above come from the groups; this walks the model's rows to show that both have
        // the same order.
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < t.model.rowCount(t.at(g)); ++r)
                QCOMPARE(t.at(g, r).data().toString(), presetNames(t.groups[g]).at(r));
        if (answer == 1) {
            // Content only: the preset there keeps its group and uid.
            QCOMPARE(existing->description(), QStringLiteral("dragged"));
            QCOMPARE(existing->uid, existingUid);
            QCOMPARE(existing->group.data(), t.groups[1]);
        }
    }

    void foreignAndStalePayloadsAreRefused()
    {
        Tree t;
        // Has the right format name and a real node address, but was not made by the model's
        // mimeData(). The format alone must not be enough to accept it.
        QMimeData foreign;
        foreign.setData(QStringLiteral("VEKPresetModel"),
                        QByteArray::number(quintptr(t.at(0, 1).internalPointer())));
        QVERIFY(!t.model.dropMimeData(&foreign, Qt::MoveAction, -1, 0, t.at(1)));
        auto data = t.drag(0, 1);
        // This payload is genuine, so the refusals come from the action and then from the missing
        // target group.
        QVERIFY(!t.model.dropMimeData(data.get(), Qt::CopyAction, -1, 0, t.at(1)));
        QVERIFY(!t.model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, QModelIndex()));
        t.model.removePreset(t.groups[0]->presets().at(1)); // the dragged row goes mid-drag
        // The payload outlives its row here, so the model has to find out that the preset is gone
        // before using it.
        QVERIFY(!t.model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, t.at(1)));
        QCOMPARE(presetNames(t.groups[1]), (QStringList{"r", "p"}));
    }

    void renames_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << 0 << "Portraits" << true;
        // Blanks only count as empty.
        QTest::newRow("empty") << 0 << "  " << false;
        // W2 exists with a capital letter, so names are compared without regard to case.
        QTest::newRow("taken") << 0 << "w2" << false;
        QTest::newRow("reserved") << 0 << "Favorites" << false;
        QTest::newRow("built-in has no user name") << 2 << "Mine" << false;
    }
    void renames()
    {
        QFETCH(int, group);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        Tree t;
        if (group == 2)
            t.groups[2]->setName(QStringLiteral("Builtin"), QStringLiteral("en"));
        if (group == 2) {
            // A built-in group: English name only.
            auto *builtin = new PresetGroup;
            builtin->setName(QStringLiteral("Builtin"), QStringLiteral("en"));
            t.model.appendGroup(builtin);
            // Appending it to the Tree's list passes on ownership and keeps list positions equal
            // to model rows; the new group is number 3.
            t.groups.append(builtin);
            group = 3;
        }
        const QString before = t.at(group).data().toString();
        QSignalSpy changed(&t.model, &QAbstractItemModel::dataChanged);
        QCOMPARE(t.model.setData(t.at(group), name, Qt::EditRole), accepted);
        QCOMPARE(t.at(group).data().toString(), accepted ? name : before);
        // A refused rename must be silent, and an accepted one must announce itself exactly once.
        QCOMPARE(changed.count(), accepted ? 1 : 0);
    }

    void thumbnailsQueueOncePerGroupAndFollowTheUid()
    {
        // Installed outside the inner block, so it outlives the Tree and can count platforms still
        // alive after the model is gone.
        auto hub = FakePlatformHub::install();
        {
            Tree t;
            // A favourite-like copy elsewhere shares its source's uid.
            QSharedPointer<Preset> copy(new Preset);
            copy->copyFrom(t.groups[0]->presets().at(0));
            // The copy is detached before it joins the third group, where it becomes row 1 after
            // s.
            copy->group = nullptr;
            copy->readOnly = true;
            t.groups[2]->addPreset(copy);
            t.groups[0]->setExpanded(true); // open before the photo is ready: queued by imageLoaded
            t.model.generateThumbnails(QStringLiteral("/photo.jpg"), nullptr);
            QVERIFY(t.at(0, 0).isValid());
            // Fetches the node through a fresh index on each call, so no index is kept across
            // model changes.
            auto node = [&](int g, int r) {
                return static_cast<PresetItem *>(PresetModel::nodeOf(t.at(g, r)));
            };
            QVERIFY(node(1, 0)->loading);
            // Results arrive through the event loop, so these checks poll instead of comparing
            // once.
            QTRY_VERIFY(!node(0, 0)->loading && !node(0, 1)->loading);
            QTRY_VERIFY(!node(2, 1)->loading); // the copy got its source's thumbnail
            QCOMPARE(node(2, 1)->thumbnail.size(), QSize(80, 60));
            QVERIFY(node(1, 0)->loading); // closed: not rendered
            const int afterLoad = hub->count(FakeOp::Process);
            // One run each for p and q. The copy has p's uid and is served by the same result,
            // without a third run.
            QCOMPARE(afterLoad, 2);
            t.groups[1]->setExpanded(true);
            // Opening W2 adds r and its own p, which makes 2 + 2 = 4.
            QTRY_COMPARE(hub->count(FakeOp::Process), 4);
            // Closing and opening W2 again must add nothing, since its presets were already queued
            // for this photo.
            t.groups[1]->setExpanded(false);
            t.groups[1]->setExpanded(true);
            // W1 was queued by the photo's arrival and not by being opened, so its first opening
            // afterwards queues p and q again: 4 + 2 = 6.
            t.groups[0]->collapse();
            t.groups[0]->expand(); // open when the photo came: queued once more
            QTRY_COMPARE(hub->count(FakeOp::Process), 6);
            // The polling above stops as soon as 6 is reached; this pause gives a surplus run time
            // to show up.
            QTest::qWait(50);
            QCOMPARE(hub->count(FakeOp::Process), 6);
            // A late result of another photo is dropped.
            t.model.setThumbnailAsync(QVariant(1), QImage(), QStringLiteral("/other.jpg"), true);
            QVERIFY(!node(0, 0)->loading);
        }
        // Polled, because platforms may finish closing down shortly after the model is destroyed.
        QTRY_COMPARE(hub->alive(), 0);
    }

    void trashCanGeometry()
    {
        const QRect row(10, 100, 200, 24);
        // QRect::right() is left + width - 1, here 209, so the icon starts at 209 - 16 - 5 = 188
        // and ends at 203.
        QCOMPARE(PresetDelegate::trashRect(row), QRect(row.right() - 16 - 5, 100, 16, 23));
        QCOMPARE(PresetDelegate::trashRect(row).right(), row.right() - 6);
        // The clickable area reaches to 208, five pixels past the icon, so a click in the gap
        // beside it still counts.
        QCOMPARE(PresetDelegate::trashHitRect(row).right(), row.right() - 1);
    }

    void trashCanRequests_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("presetRequests");
        QTest::addColumn<int>("groupRequests");
        // The row rectangle in the test ends at 209, so the icon covers x 188 to 203 and 195 lies
        // on it.
        QTest::newRow("preset, left") << 0 << 0 << int(Qt::LeftButton) << 195 << 1 << 0;
        QTest::newRow("preset, right release") << 0 << 0 << int(Qt::RightButton) << 195 << 1 << 0;
        QTest::newRow("group, the gap right of the icon") << 0 << -1 << int(Qt::LeftButton) << 208 << 0 << 1;
        QTest::newRow("outside the hit area") << 0 << 0 << int(Qt::LeftButton) << 100 << 0 << 0;
        QTest::newRow("read-only preset") << 2 << 0 << int(Qt::LeftButton) << 195 << 0 << 0;
        QTest::newRow("read-only group") << 2 << -1 << int(Qt::LeftButton) << 195 << 0 << 0;
    }
    void trashCanRequests()
    {
        QFETCH(int, group);
        QFETCH(int, row);
        QFETCH(int, button);
        QFETCH(int, x);
        QFETCH(int, presetRequests);
        QFETCH(int, groupRequests);
        Tree t;
        PresetDelegate delegate;
        QSignalSpy presets(&delegate, &PresetDelegate::requestDeletePreset);
        QSignalSpy groups(&delegate, &PresetDelegate::requestDeleteGroup);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 210, 24);
        const QPoint at(x, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, Qt::MouseButton(button), Qt::MouseButton(button), {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::MouseButton(button), {}, {});
        // The press must be consumed exactly when a request is expected; otherwise the view has to
        // get it for selecting.
        const bool hit = presetRequests + groupRequests > 0;
        QCOMPARE(delegate.editorEvent(&press, &t.model, option, t.at(group, row)), hit);
        // Nothing may be requested on the press; the signal belongs to the release.
        QCOMPARE(presets.count() + groups.count(), 0);
        delegate.editorEvent(&release, &t.model, option, t.at(group, row));
        QCOMPARE(presets.count(), presetRequests);
        QCOMPARE(groups.count(), groupRequests);
    }

    void favouritesPairByItem()
    {
        Tree t;
        auto *favorites = new PresetGroup(QStringLiteral("Favorites"));
        favorites->setReadOnly(true);
        t.model.insertGroup(favorites, 0);
        // Prepending mirrors the insertion at row 0, so W1 is now group 1 in both the list and the
        // model, and the Tree deletes the new group.
        t.groups.prepend(favorites);
        PresetsFavoritesManager manager;
        manager.setFavoritesGroup(favorites);
        const QSharedPointer<Preset> source = t.groups[1]->presets().at(1);
        const QModelIndex copy = manager.addFavorite(t.model.indexOf(source));
        QVERIFY(copy.isValid());
        QCOMPARE(copy.parent(), t.at(0));
        QVERIFY(!(t.model.flags(copy) & Qt::ItemIsDragEnabled)); // read-only
        // The manager lists the source presets, not the copies in the favourites group.
        QCOMPARE(manager.favoritePresets(), (QList<QSharedPointer<Preset>>{source}));
        // A reset keeps the pairing: it is by item, not by row.
        t.model.setPresetGroups(t.groups);
        // Unstar from the copy: the copy goes, the source comes back.
        const QModelIndex back = manager.toggleFavorite(t.model.index(0, 0, t.at(0)));
        QCOMPARE(back, t.model.indexOf(source));
        QCOMPARE(favorites->presets().size(), 0);
        // The pair is already dissolved, so toggling does not star the preset again; it returns an
        // invalid index.
        QVERIFY(!manager.toggleFavorite(back).isValid()); // twice: nothing
        // Unstar from the source.
        manager.addFavorite(t.model.indexOf(source));
        // From the source's side the result is the source's own index, so the selection can stay
        // where it is.
        QCOMPARE(manager.toggleFavorite(t.model.indexOf(source)), t.model.indexOf(source));
        QCOMPARE(favorites->presets().size(), 0);
        // The source's group goes: the pair goes with it.
        manager.addFavorite(t.model.indexOf(source));
        // The group stays in the Tree's list and is deleted there; only the model lets go of it.
        t.model.removeGroup(t.groups[1]);
        QCOMPARE(manager.pairCount(), 0);
        QVERIFY(manager.favoritePresets().isEmpty());
        QVERIFY(!manager.addFavorite(QModelIndex()).isValid());
    }
};

// Q_OBJECT is used in a .cpp here, so the generated moc code has to be included at the end.
QTEST_MAIN(TestPresetModel)
#include "tst_presetmodel.moc"
