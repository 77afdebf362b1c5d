// Tool bars, full screen, the home screen, the restored view switches and
// the action states.

#include "base/settingsstore.h"
#include "tasks/openfilemanager.h"
#include "ui/display/histogramwidget.h"
#include "ui/display/imagearea.h"
#include "ui/mainwindow/floatingwidget.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/panels/faceselectionwidget.h"
#include "ui/presets/filmstripwidget.h"
#include "ui/widgets/waitingspinnerwidget.h"

#include "ui_mainwindow.h"

#include <QDebug>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLocale>
#include <QMenuBar>

#include <algorithm>

void MainWindow::applyStandardConfiguration()
{
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(ui->zoomLockButton),
                                    static_cast<QAbstractButton *>(ui->zoomToFillButton),
                                    static_cast<QAbstractButton *>(ui->clippingWarningButton),
                                    static_cast<QAbstractButton *>(ui->toggleQuickCorrectButton)}) {
        // button->actions() lists the hidden actions that addHiddenAction() attached, so this must
        // run after setupShortcuts(); before it the list would lack them and they would stay
        // enabled.
        for (QAction *action : button->actions())
            action->setEnabled(false);
        button->hide();
    }
    ui->menuView->removeAction(ui->actionSixUpView);
    // A shortcut is live through the widgets that hold its action, so leaving the menu also takes
    // away the Ctrl+S it had there.
    ui->menuFile->removeAction(ui->actionSaveAndClose);
    ui->quickCorrectWidget->setEnabled(false);
    ui->quickCorrectWidget->hide();
}

// The choice goes by country, not by the language of the system: a German-speaking system set to
// Austria gets "en". The result is part of a resource name, so a new code here needs a picture of
// that name.
QString MainWindow::homeScreenLanguage(QLocale::Country country)
{
    switch (country) {
    case QLocale::France:
        return QStringLiteral("fr");
    case QLocale::Germany:
        return QStringLiteral("de");
    case QLocale::Spain:
        return QStringLiteral("es");
    default:
        return QStringLiteral("en");
    }
}

void MainWindow::buildHomeScreen()
{
    QPixmap picture(QStringLiteral(":/Style/Images/drop-image_%1.png")
                        .arg(homeScreenLanguage(QLocale::system().country())));
    picture.setDevicePixelRatio(m_devicePixelRatio);
    // The size follows the screen's density. A picture 800 pixels wide becomes 400 at ratio 1 and
    // stays 800 at ratio 2.
    picture = picture.scaled(int(picture.width() * m_devicePixelRatio * 0.5),
                             int(picture.height() * m_devicePixelRatio * 0.5), Qt::IgnoreAspectRatio,
                             Qt::FastTransformation);
    dropPictureItem = new QGraphicsPixmapItem(picture);
    homeScreenSpinner = new WaitingSpinnerWidget(ui->homeScreen, true, true);
    homeScreenSpinner->setColor(QColor(70, 210, 242));
    homeScreenSpinner->setRevolutionsPerSecond(0.75);
    homeScreenSpinner->setInnerRadius(20);
    homeScreenSpinner->setLineLength(20);
    homeScreenSpinner->setLineWidth(4);
    homeScreenSpinner->hide();
    m_homeScene = new QGraphicsScene(this);
    // The scene owns the item while it is in it. When showHomeScreen() takes the item out,
    // ownership passes back and only dropPictureItem still leads to it.
    m_homeScene->addItem(dropPictureItem);
    ui->homeScreen->setScene(m_homeScene);
    ui->homeScreen->setAcceptDrops(false);
    // The view takes no drops itself; events of its viewport pass through the window's
    // eventFilter() first.
    ui->homeScreen->viewport()->installEventFilter(this);
}

void MainWindow::showHomeScreen(bool show, bool showDropPicture, bool showSpinner)
{
    // The item may be out of the scene from an earlier call. Removing it when present and then
    // adding it on request gives the same result from either state, and never adds it twice.
    if (dropPictureItem->scene())
        m_homeScene->removeItem(dropPictureItem);
    if (showDropPicture)
        m_homeScene->addItem(dropPictureItem);
    if (showSpinner) {
        homeScreenSpinner->show();
        homeScreenSpinner->start();
    } else {
        homeScreenSpinner->hide();
        homeScreenSpinner->stop();
    }
    // isVisibleTo() tells whether the widget would show if the window did, so the answer is also
    // right before the window is first shown, when isVisible() is false throughout. Focus moves
    // only on a real switch; a repeated call leaves it where the user put it.
    const bool changed = ui->homeScreen->isVisibleTo(this) != show;
    ui->homeScreen->setVisible(show);
    ui->pageGridView->setVisible(!show);
    if (changed) {
        if (show)
            ui->homeScreen->setFocus();
        else
            ui->pageGridView->setFocus();
    }
}

// Besides the toggle, the full-screen and panel keys call this directly, so a bar hidden by them
// is also stored as hidden and stays so at the next start.
void MainWindow::on_leftToolBarToggled(bool show)
{
    qDebug() << "MainWindow::on_leftToolBarToggled" << show;
    ui->left_toolbar->setVisible(show);
    ui->leftToolBarToggle->setArrowType(show ? Qt::LeftArrow : Qt::RightArrow);
    SettingsStore::write(QStringLiteral("leftToolBar"), show);
}

void MainWindow::on_rightToolBarToggled(bool show)
{
    qDebug() << "MainWindow::on_rightToolBarToggled" << show;
    // The floating widget stands in for the right tool bar and is shown exactly when the bar is
    // not. It is placed and raised before it appears, so it does not flash up at an old position.
    positionFloatingWidget();
    if (!show)
        m_floatingWidget->raise();
    m_floatingWidget->setVisible(!show);
    ui->right_toolbar->setVisible(show);
    ui->rightToolBarToggle->setArrowType(show ? Qt::RightArrow : Qt::LeftArrow);
    SettingsStore::write(QStringLiteral("rightToolBar"), show);
}

void MainWindow::toggleFullScreen()
{
    const bool wasFullScreen = windowState() == Qt::WindowFullScreen;
    const Qt::WindowStates state = windowState();
    // Only the full-screen bit is flipped. A maximized window keeps its Maximized bit meanwhile
    // and so comes back maximized.
    setWindowState(state.testFlag(Qt::WindowFullScreen) ? state & ~Qt::WindowFullScreen
                                                        : state | Qt::WindowFullScreen);
    on_leftToolBarToggled(wasFullScreen);
    on_rightToolBarToggled(wasFullScreen);
    activateWindow();
    setFocus();
}

void MainWindow::toggleAllPanels()
{
    // One visible panel is enough to hide all three; they are shown only when none is. With just
    // the left bar open, the first press hides it and the second brings up both bars and the film
    // strip.
    const bool anyShown = ui->left_toolbar->isVisible() || ui->right_toolbar->isVisible() ||
                          ui->filmStripWidget->isFilmStripToggleChecked();
    on_leftToolBarToggled(!anyShown);
    on_rightToolBarToggled(!anyShown);
    ui->filmStripWidget->setFilmStripToggleChecked(!anyShown);
}

void MainWindow::cycleToolBars()
{
    const bool left = ui->left_toolbar->isVisible();
    const bool right = ui->right_toolbar->isVisible();
    // From both bars the presses lead to right only, then left only, then both again. The last
    // branch takes left only as well as neither, so the cycle can be entered from any state.
    if (left && right) {
        on_leftToolBarToggled(false);
    } else if (right) {
        on_rightToolBarToggled(false);
        on_leftToolBarToggled(true);
    } else {
        on_leftToolBarToggled(true);
        on_rightToolBarToggled(true);
    }
}

void MainWindow::positionFloatingWidget()
{
    // In a window 1200 wide, a widget 100 wide goes to x = 1098, two pixels off the right edge,
    // and just below the menu and top tool bar. No layout does this, so resizeEvent() repeats it.
    m_floatingWidget->move(width() - m_floatingWidget->width() - 2,
                           ui->menubar->height() + ui->top_toolbar->height());
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    positionFloatingWidget();
}

void MainWindow::restoreToolBars()
{
    const bool left = SettingsStore::read(QStringLiteral("leftToolBar"), true).toBool();
    const bool right = SettingsStore::read(QStringLiteral("rightToolBar"), true).toBool();
    // Visibility is set directly and not left to the toggles, because setChecked() sends no signal
    // when the state is already right.
    ui->left_toolbar->setVisible(left);
    ui->leftToolBarToggle->setChecked(left);
    ui->right_toolbar->setVisible(right);
    ui->rightToolBarToggle->setChecked(right);
    m_floatingWidget->setVisible(!right);
    m_floatingWidget->raise();
}

void MainWindow::restoreViewSettings()
{
    restoreToolBars();
    const bool blacks = SettingsStore::read(QStringLiteral("ShowBlacksClipping"), false).toBool();
    const bool whites = SettingsStore::read(QStringLiteral("ShowWhitesClipping"), false).toBool();
    const bool navigator = SettingsStore::read(QStringLiteral("ShowNavigator"), true).toBool();
    ui->histogram->setClipping(whites, blacks);
    // Called by hand to carry the stored flags to the image areas. It takes whites before blacks,
    // and writes the same values back to the settings.
    on_histogramClippingChanged(whites, blacks);
    ui->showButton->setChecked(navigator);
    ui->toggleQuickCorrectButton->setChecked(
        SettingsStore::read(QStringLiteral("ShowAllQuickCorrect"), true).toBool());
    const QByteArray geometry = SettingsStore::read(QStringLiteral("WindowGemetry")).toByteArray();
    const QByteArray state = SettingsStore::read(QStringLiteral("WindowState")).toByteArray();
    // Both values must be there, as they are saved together; a first start has neither and opens
    // maximized. Geometry goes first, so the bars are laid out in a window of its final size.
    if (!geometry.isEmpty() && !state.isEmpty()) {
        restoreGeometry(geometry);
        restoreState(state, 0);
    } else {
        setWindowState(Qt::WindowMaximized);
    }
}

void MainWindow::setImageActionsEnabled(bool hasCurrent)
{
    // The three view actions in this list are also switched by onCropModeChanged(), so the later
    // of the two calls decides their state.
    for (QAction *action :
         {ui->actionSave, ui->actionSaveAs, ui->actionSaveAll, ui->actionSaveAndClose, ui->actionClose,
          ui->actionCloseAll, ui->actionPrint, ui->actionCopySettings, ui->actionSingleView,
          ui->actionDualView, ui->actionSixUpView, ui->actionFirstImage, ui->actionPreviousPage,
          ui->actionNextPage, ui->actionLastImage})
        action->setEnabled(hasCurrent);
    ui->closeAndSaveButton->setEnabled(hasCurrent);
    ui->saveAllButton->setEnabled(hasCurrent);
    ui->applyButton->setEnabled(hasCurrent);
}
