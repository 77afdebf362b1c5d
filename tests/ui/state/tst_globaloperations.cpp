/*
 * Drives a stack of operation pointers, in which the last one pushed is current, and a
 * process-wide application state object. Each stack test after the first builds its own Stack,
 * pushes and removes operations, and compares the shared journal with the exact callbacks
 * expected, so both missing calls and extra ones fail. The last test counts change signals
 * instead.
 */
#include "ui/state/appstatemanager.h"
#include "ui/state/globaloperationsmanager.h"

#include <QtTest>

namespace
{
// An operation that writes each callback it receives into a shared journal.
struct RecordingOperation : GlobalOperation {
    // The lambdas copy the name but hold the journal by reference, so the journal must outlive the
    // operation.
    RecordingOperation(const QString &name, QStringList &journal)
    {
        apply = [&journal, name] { journal << name + " apply"; };
        cancel = [&journal, name] { journal << name + " cancel"; };
        suspend = [&journal, name] { journal << name + " suspend"; };
        resume = [&journal, name] { journal << name + " resume"; };
    }
};

// Two recording operations A and B and an empty manager.
struct Stack {
    // Declared first because members initialise in order and a and b bind to it; the manager comes
    // last, so it is destroyed while the operations it points to still exist.
    QStringList journal;
    RecordingOperation a{"A", journal};
    RecordingOperation b{"B", journal};
    GlobalOperationsManager manager;
};
} // namespace

class TestGlobalOperations : public QObject
{
    Q_OBJECT

  private slots:
    void emptyStackDoesNothing();
    void applyAndCancelReachTheTop();
    void pushSuspendsAndRemoveResumes();
    void removingLowerEntryIsSilent();
    void sameOperationTwice();
    void removingUnknownOperationChangesNothing();
    void operationWithoutCallbacks();
    void faceStateSignalsEverySet();
};

void TestGlobalOperations::emptyStackDoesNothing()
{
    GlobalOperationsManager manager;
    manager.applyCurrent();
    manager.cancelCurrent();
    QVERIFY(!manager.current());
}

void TestGlobalOperations::applyAndCancelReachTheTop()
{
    Stack s;
    s.manager.push(&s.a);
    s.manager.applyCurrent();
    s.manager.cancelCurrent();
    s.manager.push(&s.b);
    s.manager.applyCurrent();
    s.manager.cancelCurrent();
    // The first push finds nothing to suspend, and the second suspends A before B receives any
    // call.
    QCOMPARE(s.journal, QStringList({"A apply", "A cancel", "A suspend", "B apply", "B cancel"}));
    QCOMPARE(s.manager.current(), &s.b); // apply and cancel never remove
}

void TestGlobalOperations::pushSuspendsAndRemoveResumes()
{
    Stack s;
    s.manager.push(&s.a);
    s.manager.push(&s.b);
    s.manager.remove(&s.b);
    QCOMPARE(s.journal, QStringList({"A suspend", "A resume"}));
    QCOMPARE(s.manager.current(), &s.a);
    s.manager.remove(&s.a);
    // Still the two entries from before: an operation gets no callback for its own removal.
    QCOMPARE(s.journal.size(), 2);
    QVERIFY(!s.manager.current());
}

void TestGlobalOperations::removingLowerEntryIsSilent()
{
    Stack s;
    s.manager.push(&s.a);
    s.manager.push(&s.b);
    // Drops "A suspend" from the second push, so the checks below see only what the removals
    // cause.
    s.journal.clear();
    s.manager.remove(&s.a);
    QCOMPARE(s.journal, QStringList());
    QCOMPARE(s.manager.current(), &s.b);
    s.manager.remove(&s.b);
    QCOMPARE(s.journal, QStringList());
}

void TestGlobalOperations::sameOperationTwice()
{
    Stack s;
    s.manager.push(&s.a);
    s.manager.push(&s.a);
    // The second push treats A like any other covered top and suspends it once.
    QCOMPARE(s.journal, QStringList({"A suspend"}));
    s.manager.remove(&s.a); // the lower entry goes, without callbacks
    QCOMPARE(s.journal, QStringList({"A suspend"}));
    QCOMPARE(s.manager.current(), &s.a);
    s.manager.remove(&s.a);
    QVERIFY(!s.manager.current());
    QCOMPARE(s.journal, QStringList({"A suspend"}));
}

void TestGlobalOperations::removingUnknownOperationChangesNothing()
{
    Stack s;
    s.manager.push(&s.a);
    s.manager.remove(&s.b);
    QCOMPARE(s.manager.current(), &s.a);
    QCOMPARE(s.journal, QStringList());
}

void TestGlobalOperations::operationWithoutCallbacks()
{
    GlobalOperation bare;
    Stack s;
    // Covering and uncovering this operation would call its suspend and resume, so the manager has
    // to skip callbacks that are unset.
    s.manager.push(&bare);
    s.manager.push(&s.a);
    s.manager.remove(&s.a);
    s.manager.applyCurrent();
    s.manager.cancelCurrent();
    // A null push is ignored: the current operation stays as it was.
    s.manager.push(nullptr);
    QCOMPARE(s.manager.current(), &bare);
    QCOMPARE(s.journal, QStringList());
}

void TestGlobalOperations::faceStateSignalsEverySet()
{
    AppStateManager *state = AppStateManager::instance();
    QCOMPARE(AppStateManager::instance(), state);
    // These defaults hold only while no earlier test in this process has changed the shared
    // instance.
    QVERIFY(!state->faceToolActive());
    QVERIFY(!state->controlPointsEnabled());
    QVERIFY(!state->faceDetectionEnabled());
    QSignalSpy spy(state, &AppStateManager::faceStateChanged);
    state->setFaceState(true, false, true);
    QVERIFY(state->faceToolActive());
    QVERIFY(!state->controlPointsEnabled());
    QVERIFY(state->faceDetectionEnabled());
    state->setFaceDetectionEnabled(true);
    state->setFaceDetectionEnabled(false);
    state->setFaceState(false, true, false);
    // Two setFaceState calls and two setFaceDetectionEnabled calls; the first of the latter
    // repeats the value true and still signals.
    QCOMPARE(spy.count(), 4);
    QVERIFY(state->controlPointsEnabled());
    QVERIFY(!state->faceDetectionEnabled());
}

// No widgets are created, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestGlobalOperations)
#include "tst_globaloperations.moc"
