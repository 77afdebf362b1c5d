// The keys that appear in no menu. Each is a hidden action attached to one
// widget of the form, so Qt's own rule decides when it is live: the action is
// enabled and a widget it is attached to is visible and enabled in the active
// window. The standard configuration hides the widgets of the keys it leaves out.

#include "tasks/openfilemanager.h"
#include "ui/mainwindow/letterkeyguard.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mainwindow/pagegridview.h"
#include "ui/state/globaloperationsmanager.h"

#include "ui_mainwindow.h"

#include <QAction>
#include <QCoreApplication>

#include <functional>

QAction *MainWindow::addHiddenAction(const QList<QKeySequence> &keys, QWidget *attachedTo,
                                     const std::function<void(bool)> &operation, bool checkable,
                                     Qt::ShortcutContext context)
{
    auto *action = new QAction(this);
    action->setShortcuts(keys);
    action->setShortcutContext(context);
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, operation);
    attachedTo->addAction(action);
    return action;
}

void MainWindow::setupShortcuts()
{
    const auto key = [](const char *text) {
        return QList<QKeySequence>{QKeySequence(QString::fromLatin1(text))};
    };
    const auto plain = [](const std::function<void()> &run) { return [run](bool) { run(); }; };

    QAction *fitToggle = addHiddenAction(key("Z"), this, plain([this] { toggleFitZoom(); }));
    m_zoomToFillAction = addHiddenAction(
        key("@"), ui->zoomToFillButton, [this](bool on) { setZoomToFill(on); }, true);
    m_clippingAction = addHiddenAction(
        key("#"), ui->clippingWarningButton, [this](bool on) { setClippingWarnings(on); }, true);
    QAction *fit = addHiddenAction(key("Ctrl+0"), this, plain([this] { zoomCurrentToFit(); }));
    QAction *pixels = addHiddenAction(key("Ctrl+1"), this, plain([this] { zoomCurrentToPixels(); }));
    QAction *zoomIn =
        addHiddenAction({QKeySequence(QStringLiteral("Ctrl+=")), QKeySequence(QStringLiteral("Ctrl++"))},
                        this, plain([this] { zoomCurrentIn(); }));
    QAction *zoomOut = addHiddenAction(key("Ctrl+-"), this, plain([this] { zoomCurrentOut(); }));
    m_zoomLockAction = addHiddenAction(
        key("!"), ui->zoomLockButton, [this](bool on) { setZoomLock(on); }, true);
    addHiddenAction(key("`"), this, plain([this] { toggleFullScreen(); }));
    addHiddenAction(key("$"), ui->toggleQuickCorrectButton,
                    plain([this] { ui->toggleQuickCorrectButton->click(); }), true);
    setupNudgeShortcuts();
    addHiddenAction(key("Tab"), this, plain([this] { toggleAllPanels(); }));
    addHiddenAction(key("Shift+Tab"), this, plain([this] { cycleToolBars(); }));
    addHiddenAction({QKeySequence(QStringLiteral("Ctrl+Return")), QKeySequence(QStringLiteral("Ctrl+Enter"))},
                    this, plain([this] { m_globalOperations->applyCurrent(); }));
    addHiddenAction(key("Esc"), this, plain([this] { m_globalOperations->cancelCurrent(); }));
    OpenFileManager *files = m_openFileManager;
    addHiddenAction(key("Right"), ui->pageGridView, plain([files] { files->selectNextFile(); }), false,
                    Qt::WidgetWithChildrenShortcut);
    addHiddenAction(key("Left"), ui->pageGridView, plain([files] { files->selectPreviousFile(); }), false,
                    Qt::WidgetWithChildrenShortcut);
    addHiddenAction(key("Shift+Right"), this, plain([files] { files->selectNextPage(); }));
    addHiddenAction(key("Shift+Left"), this, plain([files] { files->selectPreviousPage(); }));
    addHiddenAction(key("Shift+Up"), this, plain([files] { files->selectFirstFile(); }));
    addHiddenAction(key("Shift+Down"), this, plain([files] { files->selectLastPage(); }));

    // Button and key run the same operation.
    connect(ui->zoomLockButton, &QPushButton::clicked, m_zoomLockAction, &QAction::triggered);
    connect(ui->clippingWarningButton, &QPushButton::clicked, m_clippingAction, &QAction::triggered);
    const struct {
        QAbstractButton *button;
        QAction *action;
    } clicks[] = {{ui->zoomToFillButton, m_zoomToFillAction},
                  {ui->zoomInButton, zoomIn},
                  {ui->zoomOutButton, zoomOut},
                  {ui->zoomIcon, fitToggle}};
    for (const auto &click : clicks) {
        QAction *action = click.action;
        connect(click.button, &QAbstractButton::clicked, action, [action] {
            if (action->isEnabled())
                action->trigger();
        });
    }
    zoomActions = {pixels, zoomIn, zoomOut, fit, fitToggle};

    // The one-letter keys of the window and its panels give way to a list,
    // combo box or text field in focus, which use letters themselves.
    QCoreApplication::instance()->installEventFilter(new LetterKeyGuard(this, ui->pageGridView, this));

    // Whichever of Save and Save and Close the configuration left in its menu answers Ctrl+S.
    ui->actionSaveAndClose->setShortcuts({QKeySequence(QStringLiteral("Ctrl+S"))});
    ui->actionSaveAndClose->setShortcutContext(Qt::WindowShortcut);
}
