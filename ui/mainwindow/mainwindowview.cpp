// Tool bars, the home screen, the restored view switches and the action
// states; with the operations of saving, printing, help, presets and keys that
// start empty until their own work lands.

#include "tasks/openfilemanager.h"
#include "ui/display/histogramwidget.h"
#include "ui/display/imagearea.h"
#include "ui/mainwindow/floatingwidget.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/panels/faceselectionwidget.h"
#include "ui/widgets/waitingspinnerwidget.h"

#include "ui_mainwindow.h"

#include <QDebug>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLocale>
#include <QMenuBar>
#include <QSettings>

#include <algorithm>

void MainWindow::applyStandardConfiguration()
{
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(ui->zoomLockButton),
                                    static_cast<QAbstractButton *>(ui->zoomToFillButton),
                                    static_cast<QAbstractButton *>(ui->clippingWarningButton),
                                    static_cast<QAbstractButton *>(ui->toggleQuickCorrectButton)}) {
        for (QAction *action : button->actions())
            action->setEnabled(false);
        button->hide();
    }
    ui->menuView->removeAction(ui->actionSixUpView);
    ui->menuFile->removeAction(ui->actionSaveAndClose);
    ui->quickCorrectWidget->setEnabled(false);
    ui->quickCorrectWidget->hide();
}

void MainWindow::buildHomeScreen()
{
    QString language = QStringLiteral("en");
    switch (QLocale::system().country()) {
    case QLocale::France:
        language = QStringLiteral("fr");
        break;
    case QLocale::Germany:
        language = QStringLiteral("de");
        break;
    case QLocale::Spain:
        language = QStringLiteral("es");
        break;
    default:
        break;
    }
    QPixmap picture(QStringLiteral(":/Style/Images/drop-image_%1.png").arg(language));
    picture.setDevicePixelRatio(m_devicePixelRatio);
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
    m_homeScene->addItem(dropPictureItem);
    ui->homeScreen->setScene(m_homeScene);
    ui->homeScreen->setAcceptDrops(false);
    ui->homeScreen->viewport()->installEventFilter(this);
}

void MainWindow::showHomeScreen(bool show, bool showDropPicture, bool showSpinner)
{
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

void MainWindow::on_leftToolBarToggled(bool show)
{
    qDebug() << "MainWindow::on_leftToolBarToggled" << show;
    ui->left_toolbar->setVisible(show);
    ui->leftToolBarToggle->setArrowType(show ? Qt::LeftArrow : Qt::RightArrow);
    QSettings().setValue(QStringLiteral("leftToolBar"), show);
}

void MainWindow::on_rightToolBarToggled(bool show)
{
    qDebug() << "MainWindow::on_rightToolBarToggled" << show;
    positionFloatingWidget();
    if (!show)
        m_floatingWidget->raise();
    m_floatingWidget->setVisible(!show);
    ui->right_toolbar->setVisible(show);
    ui->rightToolBarToggle->setArrowType(show ? Qt::RightArrow : Qt::LeftArrow);
    QSettings().setValue(QStringLiteral("rightToolBar"), show);
}

void MainWindow::positionFloatingWidget()
{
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
    QSettings settings;
    const bool left = settings.value(QStringLiteral("leftToolBar"), true).toBool();
    const bool right = settings.value(QStringLiteral("rightToolBar"), true).toBool();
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
    QSettings settings;
    const bool blacks = settings.value(QStringLiteral("ShowBlacksClipping"), false).toBool();
    const bool whites = settings.value(QStringLiteral("ShowWhitesClipping"), false).toBool();
    const bool navigator = settings.value(QStringLiteral("ShowNavigator"), true).toBool();
    ui->histogram->setClipping(whites, blacks);
    on_histogramClippingChanged(whites, blacks);
    ui->showButton->setChecked(navigator);
    ui->toggleQuickCorrectButton->setChecked(
        settings.value(QStringLiteral("ShowAllQuickCorrect"), true).toBool());
    const QByteArray geometry = settings.value(QStringLiteral("WindowGemetry")).toByteArray();
    const QByteArray state = settings.value(QStringLiteral("WindowState")).toByteArray();
    if (!geometry.isEmpty() && !state.isEmpty()) {
        restoreGeometry(geometry);
        restoreState(state, 0);
    } else {
        setWindowState(Qt::WindowMaximized);
    }
}

void MainWindow::setImageActionsEnabled(bool hasCurrent)
{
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

void MainWindow::on_histogramClippingChanged(bool bShowWhitesClipping, bool bShowBlacksClipping)
{
    QSettings settings;
    settings.setValue(QStringLiteral("ShowWhitesClipping"), bShowWhitesClipping);
    settings.setValue(QStringLiteral("ShowBlacksClipping"), bShowBlacksClipping);
    if (ImageArea *area = currentImageArea())
        area->setWhitesBlacksClipping(bShowWhitesClipping, bShowBlacksClipping);
}

void MainWindow::on_activeImageArea_zoomChanged(float zoom)
{
    const int percent = qRound(zoom * m_devicePixelRatio * 100.0);
    const QString text = QString::number(percent) + QLatin1Char('%');
    ui->zoomLabel->setText(text);
    ui->zoomIcon->setText(text);
    const QSignalBlocker blocker(ui->zoomSlider);
    ui->zoomSlider->setValue(percent);
}

void MainWindow::onCropModeChanged(bool on, bool userTriggered)
{
    QSettings settings;
    AbstractImageArea::DisplayMode mode = AbstractImageArea::ShowSplit;
    if (on) {
        if (userTriggered)
            settings.setValue(QStringLiteral("LastViewModeBeforeCropping"),
                              settings.value(QStringLiteral("ViewMode"), 0).toInt());
        ui->zoomToFillButton->setChecked(false);
        if (ImageArea *area = currentImageArea())
            area->setZoomMode(AbstractImageArea::ZoomFit);
        ui->singleViewButton->click();
        mode = AbstractImageArea::ShowCorrected;
    } else if (userTriggered &&
               settings.value(QStringLiteral("LastViewModeBeforeCropping"), 0).toInt() == 2) {
        ui->nUpViewButton->setEnabled(true);
        ui->nUpViewButton->click();
    }
    if (ImageArea *area = currentImageArea())
        area->setDisplayMode(mode);
    // The view and zoom controls rest while cropping.
    const bool enabled = !on;
    for (QAction *action : qAsConst(zoomActions))
        action->setEnabled(enabled);
    for (QWidget *w :
         {static_cast<QWidget *>(ui->zoomSlider), static_cast<QWidget *>(ui->zoomIcon),
          static_cast<QWidget *>(ui->singleViewButton), static_cast<QWidget *>(ui->doubleViewButton),
          static_cast<QWidget *>(ui->nUpViewButton), static_cast<QWidget *>(ui->viewResetButton),
          static_cast<QWidget *>(ui->zoomInButton), static_cast<QWidget *>(ui->zoomOutButton),
          static_cast<QWidget *>(ui->zoomToFillButton), static_cast<QWidget *>(ui->clippingWarningButton)})
        w->setEnabled(enabled);
    for (QAction *action : {ui->actionDualView, ui->actionSingleView, ui->actionSixUpView})
        action->setEnabled(enabled);
    ui->faceSelectionWidget->setFaceListEnabled(enabled);
    ui->faceSelectionWidget->setBusy(on);
}

void MainWindow::zoomToFace(QRect face)
{
    ImageArea *area = currentImageArea();
    if (!area)
        return;
    const int w = face.width();
    const int h = face.height();
    const int left = std::max(0, face.left() - w / 2);
    const int top = std::max(0, face.top() - h / 2);
    const QRect region = area->regionLimitedToMaxZoom(QRect(left, top, 2 * w, 2 * h));
    area->setShownRegion(QRectF(region));
}

void MainWindow::on_toggleQuickCorrectButton_toggled(bool checked)
{
    QSettings().setValue(QStringLiteral("ShowAllQuickCorrect"), checked);
    updateQuickCorrectVisibility();
}

// Operations whose behaviour lands with the remaining main-window work; the
// construction already calls them in their place.
void MainWindow::updateQuickCorrectVisibility() {}
void MainWindow::updateSkeldirButton()
{
    ui->skeldirButton->hide();
}
void MainWindow::setupShortcuts()
{
    setupNudgeShortcuts();
}
void MainWindow::on_learnButton_clicked() {}
void MainWindow::on_aboutButton_clicked() {}
void MainWindow::on_actionAbout_triggered() {}
void MainWindow::on_actionUserManual_triggered() {}
void MainWindow::on_actionGetSupport_triggered() {}
void MainWindow::on_skeldirButton_clicked() {}
void MainWindow::onExportToAPI(QWidget *) {}
void MainWindow::onExportToQuarn(QWidget *) {}
void MainWindow::createPreset(PresetGroup *, QString) {}
void MainWindow::deletePreset(QSharedPointer<Preset>) {}
void MainWindow::deleteGroup(PresetGroup *) {}
