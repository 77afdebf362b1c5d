/*
 * Checks how replaced states become undo steps: which are recorded, which merge into the step
 * before, and what undo and redo restore. Target announces each replacement with a BaseCommand,
 * its StackManager keeps the QUndoStack, and undo or redo comes back through setState. Time comes
 * from m_now through UndoClock, so the merge window can be tested to the millisecond without
 * waiting.
 */
#include "model/document/basecommand.h"
#include "model/document/stackmanager.h"
#include "model/document/undoable.h"
#include "model/document/undoclock.h"
#include "model/document/undocommandid.h"

#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

namespace
{

struct Value {
    int v = 0;
};
using SharedValue = QSharedPointer<Value>;

// A minimal undo target that replaces its state the way a photo does: build the
// command, announce it, then make the new state current.
class Target : public Undoable, public UndoState<Value>
{
  public:
    Target() : current(SharedValue::create()), manager(new StackManager(this)) {}

    void setState(SharedValue state, QString name, PushOption opt) override
    {
        // The command must be built while current is still the old state. After the assignment
        // below, both of its states would be the new one and undo would change nothing.
        emit stateChanged(new BaseCommand<Value>(this, state, current, name, opt), opt);
        current = state;
        // Counts undo and redo as well as edits, which lets tests spot a replacement too many.
        ++replacements;
    }

    void edit(int v, const QString &name, PushOption opt)
    {
        setState(SharedValue::create(Value{v}), name, opt);
    }
    QUndoStack *stack() const { return manager->undoStack(); }

    SharedValue current;
    StackManager *manager;
    int replacements = 0;
};

} // namespace

class TestUndo : public QObject
{
    Q_OBJECT

  private slots:
    void init()
    {
        m_now = 1000000;
        // The source reads m_now through this, so cleanup() has to take it out again before the
        // test object goes.
        UndoClock::setSource([this] { return m_now; });
    }
    void cleanup() { UndoClock::setSource({}); }

    void commandIdIsLeadingMd5Word_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        // The digest of abc begins with 90015098; that word has its top bit set and so reads as a
        // negative int.
        QTest::newRow("abc") << "abc" << -1878962024;
        // d41d8cd9...: the digest of nothing
        QTest::newRow("empty") << "" << int(0xd41d8cd9u);
        // 0cc175b9...: "a"
        QTest::newRow("a") << "a" << 0x0cc175b9;
    }
    void commandIdIsLeadingMd5Word()
    {
        QFETCH(QString, name);
        QFETCH(int, id);
        QCOMPARE(undoCommandId(name), id);
    }

    void commandIdDependsOnCase() { QVERIFY(undoCommandId("settings") != undoCommandId("Settings")); }

    // In the option columns 1 is the mergeable kind and 0 the plain one. Two edits become one step
    // when both are mergeable, share a name and lie at most 700 ms apart, with 700 itself
    // included.
    void mergingFollowsOptionsAndWindow_data()
    {
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<int>("firstOpt");
        QTest::addColumn<int>("secondOpt");
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("steps");
        QTest::newRow("mergeable, 700 ms") << "settings" << 1 << 1 << 700 << 1;
        QTest::newRow("mergeable, 701 ms") << "settings" << 1 << 1 << 701 << 2;
        QTest::newRow("mergeable, same instant") << "settings" << 1 << 1 << 0 << 1;
        // Another name gives another command id, and QUndoStack offers a merge only between
        // commands with equal ids.
        QTest::newRow("other name") << "uber" << 1 << 1 << 10 << 2;
        QTest::newRow("merge after plain") << "settings" << 0 << 1 << 10 << 2;
        QTest::newRow("plain after merge") << "settings" << 1 << 0 << 10 << 2;
        QTest::newRow("plain after plain") << "settings" << 0 << 0 << 10 << 2;
    }
    void mergingFollowsOptionsAndWindow()
    {
        QFETCH(QString, secondName);
        QFETCH(int, firstOpt);
        QFETCH(int, secondOpt);
        QFETCH(int, delay);
        QFETCH(int, steps);

        Target t;
        const SharedValue initial = t.current;
        t.edit(1, "settings", PushOption(firstOpt));
        m_now += delay;
        t.edit(2, secondName, PushOption(secondOpt));
        QCOMPARE(t.stack()->count(), steps);
        QCOMPARE(t.current->v, 2);

        // Undoing everything always comes back to the very first state.
        while (t.stack()->canUndo())
            t.stack()->undo();
        // Compares shared pointers, so the very same object has to come back, not just an equal
        // value.
        QCOMPARE(t.current, initial);
    }

    void continuousDragIsOneStep()
    {
        Target t;
        const SharedValue initial = t.current;
        for (int i = 1; i <= 20; ++i) {
            t.edit(i, "settings", PushMerge);
            m_now += 500; // 20 x 500 ms: far beyond one window, but each gap is inside it
        }
        QCOMPARE(t.stack()->count(), 1);
        // One undo crosses all twenty edits: the merged step keeps the first old state and takes
        // over the last new one.
        t.stack()->undo();
        QCOMPARE(t.current, initial);
        t.stack()->redo();
        QCOMPARE(t.current->v, 20);
    }

    void mergeWindowSlidesFromLastMergedStep()
    {
        Target t;
        t.edit(1, "settings", PushMerge);
        m_now += 600;
        t.edit(2, "settings", PushMerge);
        m_now += 600; // 1200 ms after the first, 600 after the last merged one
        t.edit(3, "settings", PushMerge);
        // Measured from the first edit, 1200 ms would be outside the window and leave two steps;
        // each merge moves the start forward.
        QCOMPARE(t.stack()->count(), 1);
    }

    void noRecordReplacesStateWithoutStep()
    {
        Target t;
        t.edit(1, "settings", PushRecord);
        // Attached after the first edit, so it records the unrecorded replacement alone.
        QSignalSpy changed(&t, &Undoable::stateChanged);
        t.edit(2, "", PushNoRecord);
        QCOMPARE(changed.count(), 1); // still announced
        QCOMPARE(changed.at(0).at(1).value<PushOption>(), PushNoRecord);
        QCOMPARE(t.stack()->count(), 1);
        QCOMPARE(t.current->v, 2);
    }

    void undoAndRedoRecordNothing()
    {
        Target t;
        const SharedValue initial = t.current;
        t.edit(1, "crop", PushRecord);
        const SharedValue edited = t.current;
        const int before = t.replacements;

        t.stack()->undo();
        QCOMPARE(t.current, initial);
        QCOMPARE(t.stack()->count(), 1);
        QCOMPARE(t.stack()->index(), 0);
        t.stack()->redo();
        QCOMPARE(t.current, edited);
        QCOMPARE(t.stack()->count(), 1);
        // One replacement for the undo and one for the redo, while the count stays at 1: neither
        // is recorded as a new step.
        QCOMPARE(t.replacements, before + 2);
    }

    void pushRunsNoReplacement()
    {
        // The state is already current when its step is pushed: the stack's first
        // redo must not replace it a second time.
        Target t;
        t.edit(1, "crop", PushRecord);
        // QUndoStack calls redo() as part of push, so the command has to let that first call pass
        // without effect.
        QCOMPARE(t.replacements, 1);
    }

    void limitDropsOldestStep()
    {
        Target t;
        QCOMPARE(t.stack()->undoLimit(), 99);
        for (int i = 1; i <= 120; ++i)
            t.edit(i, "crop", PushRecord);
        // 120 edits less the limit of 99 leave 21 dropped, so undo can no longer reach the initial
        // state.
        QCOMPARE(t.stack()->count(), 99);
        while (t.stack()->canUndo())
            t.stack()->undo();
        QCOMPARE(t.current->v, 21); // steps 1..21 went; step 22 replaced value 21
    }

  private:
    // Test time in milliseconds; init() resets it before each test and each data row.
    qint64 m_now = 0;
};

QTEST_GUILESS_MAIN(TestUndo)
#include "tst_undo.moc"
