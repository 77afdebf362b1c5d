/*
 * Checks that an expandable group starts collapsed and emits statusChanged only when its state
 * really flips.
 */
#include "model/presets/expandablegroup.h"

#include <QSignalSpy>
#include <QtTest>

namespace
{
// Overrides name by echoing the language, so a test can see the argument arrive unchanged.
class NamedGroup : public ExpandableGroup
{
  public:
    QString name(QString language) const override { return language; }
};
} // namespace

class TestExpandableGroup : public QObject
{
    Q_OBJECT

  private slots:
    void startsCollapsed();
    void signalsOnlyRealChanges();
};

void TestExpandableGroup::startsCollapsed()
{
    NamedGroup group;
    QVERIFY(!group.isExpanded());
    QCOMPARE(group.name("fr"), QString("fr"));
}

void TestExpandableGroup::signalsOnlyRealChanges()
{
    NamedGroup group;
    QSignalSpy spy(&group, &ExpandableGroup::statusChanged);
    group.collapse(); // already collapsed
    group.setExpanded(false);
    QCOMPARE(spy.count(), 0);
    group.expand();
    group.expand();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(group.isExpanded());
    // Already expanded, so this is silent; the next call collapses and emits, and the last is
    // silent again, which makes two signals in all.
    group.setExpanded(true);
    group.setExpanded(false);
    group.collapse();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
}

QTEST_GUILESS_MAIN(TestExpandableGroup)
#include "tst_expandablegroup.moc"
