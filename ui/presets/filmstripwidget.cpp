/*
 * Keeps a list view in step with the manager's open photos: a changed list builds a new model, a
 * changed current photo moves the selection, and a click goes back to the manager as a row number.
 * This works because rows equal positions in the manager's list. Scrolling feeds the rows in view
 * to two readers, the thumbnail tasks at once and the manager after a pause. The strip stays empty
 * until setOpenFileManager has made the connections and the manager reports its photos.
 */
#include "ui/presets/filmstripwidget.h"

#include "base/settingsstore.h"
#include "tasks/openfilemanager.h"
#include "ui/presets/filmstripitemdelegate.h"
#include "ui/presets/filmstripthumbscache.h"
#include "ui_filmstripwidget.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPixmapCache>
#include <QScrollBar>
#include <QStandardItemModel>

namespace
{

const char kFilmStripBarKey[] = "filmStripBar";
// In kilobytes, for the pixmap cache that the whole application shares.
constexpr int kPixmapCacheLimitKb = 100240;
constexpr int kVisibleRangeDelayMs = 1000;

} // namespace

FilmStripWidget::FilmStripWidget(QWidget *parent) : QWidget(parent), ui(new Ui::FilmStripWidget)
{
    ui->setupUi(this);
    ui->filmStrip->setWrapping(false);

    m_cache = QSharedPointer<FilmStripThumbsCache>(new FilmStripThumbsCache, &QObject::deleteLater);
    m_visibleRangeTimer.setSingleShot(true);

    connect(ui->filmStripToggle, &QToolButton::toggled, this, &FilmStripWidget::onFilmStripToggleChecked);
    QScrollBar *bar = ui->filmStrip->horizontalScrollBar();
    connect(ui->nextButton, &QPushButton::clicked, this, [bar] { bar->setValue(bar->value() + 1); });
    connect(ui->previousButton, &QPushButton::clicked, this, [bar] { bar->setValue(bar->value() - 1); });
    connect(bar, &QScrollBar::valueChanged, this, &FilmStripWidget::setNavigationsButtonsVisibility);
    connect(bar, &QScrollBar::rangeChanged, this, &FilmStripWidget::setNavigationsButtonsVisibility);
    connect(m_cache.data(), &FilmStripThumbsCache::imageCached, ui->filmStrip->viewport(),
            QOverload<>::of(&QWidget::update));
    // The view's size decides which rows the thumbnail tasks may still render.
    ui->filmStrip->viewport()->installEventFilter(this);

    ui->filmStrip->setItemDelegate(new FilmStripItemDelegate(m_cache, this));
    setNavigationsButtonsVisibility();

    const bool expanded = SettingsStore::read(QLatin1String(kFilmStripBarKey), true).toBool();
    ui->filmStripToggle->setChecked(expanded);
    // setChecked signals only a change, so the slot would not run when the saved state equals the
    // form's own. The direct call sets visibility and arrow in either case.
    onFilmStripToggleChecked(expanded);

    auto *toggleAction = new QAction(this);
    toggleAction->setShortcut(QKeySequence(Qt::SHIFT + Qt::Key_Space));
    connect(toggleAction, &QAction::triggered, this,
            [this] { ui->filmStripToggle->setChecked(!ui->filmStripToggle->isChecked()); });
    addAction(toggleAction);

    QPixmapCache::setCacheLimit(kPixmapCacheLimitKb);
}

FilmStripWidget::~FilmStripWidget()
{
    // Tasks still queued for this strip stop without rendering; the delegate,
    // a child, lets go of the other reference.
    m_cache->close();
}

void FilmStripWidget::setOpenFileManager(OpenFileManager *manager)
{
    m_manager = manager;
    // Passed on before the null check, so a null manager also detaches the thumbnail cache from
    // the open photos.
    m_cache->setOpenFileManager(manager);
    if (!manager)
        return;
    connect(manager, &OpenFileManager::openImagesChanged, this, &FilmStripWidget::setImages);
    connect(manager, &OpenFileManager::currentFileIndexChanged, this, [this](int index, int, int) {
        if (!m_model)
            return;
        // A selection made here emits no clicked signal, so it does not travel back to the
        // manager.
        ui->filmStrip->selectionModel()->setCurrentIndex(m_model->index(index, 0),
                                                         QItemSelectionModel::ClearAndSelect);
    });
    connect(manager, &OpenFileManager::nextFileSelected, this, &FilmStripWidget::centerScrollList);
    connect(manager, &OpenFileManager::previousFileSelected, this, &FilmStripWidget::centerScrollList);
    connect(ui->filmStrip, &QListView::clicked, manager,
            [manager](const QModelIndex &index) { manager->setCurrentFileIndex(index.row()); });
    // The constructor has already started this timer; if it runs out before this connection is
    // made, nothing is reported.
    connect(&m_visibleRangeTimer, &QTimer::timeout, this, &FilmStripWidget::reportVisibleRange);
}

void FilmStripWidget::setImages(const QList<SharedVekImage> &images)
{
    auto *model = new QStandardItemModel(this);
    for (const SharedVekImage &image : images) {
        // This text becomes the key of the pixmap cache, and cachedByOpenPhoto compares open
        // photos against it, so both places have to use the same conversion.
        const QString path = QDir::toNativeSeparators(image->filePath());
        auto *item = new QStandardItem(path);
        item->setToolTip(QFileInfo(image->filePath()).fileName());
        item->setEditable(false);
        model->appendRow(item);
        // The cell says so when the photo cannot be opened; the connection goes with the model.
        showLoadFailure(item, image.data());
        // A persistent index follows its cell when rows move and turns invalid when the row goes,
        // which a kept item pointer would not show.
        const QPersistentModelIndex cell(item->index());
        connect(image.data(), &VekImage::requestLoadStatusChange, model, [model, cell, image = image.data()] {
            if (cell.isValid())
                showLoadFailure(model->itemFromIndex(cell), image);
        });
    }
    // setModel gives the view a new selection model but deletes neither the old one nor the old
    // model, so both are fetched first and deleted after the switch. On the first call m_model is
    // null, and deleting null does nothing.
    QAbstractItemModel *previous = ui->filmStrip->model();
    QItemSelectionModel *previousSelection = ui->filmStrip->selectionModel();
    ui->filmStrip->setModel(model);
    // Nothing else holds the old model: its rows, and the thumbnail tasks'
    // persistent indexes into them, go with it.
    delete previousSelection;
    if (previous == m_model)
        delete m_model;
    m_model = model;
    // Row numbers now refer to the new list, so the range is read again without waiting for a
    // scroll.
    publishVisibleRange();
}

void FilmStripWidget::showLoadFailure(QStandardItem *item, const VekImage *image)
{
    // An item with neither a reason nor a mark is left untouched, so ordinary status changes cause
    // no model update. Clearing stores an invalid value, after which the delegate goes back to the
    // pixmap cache.
    const QString reason = image->loadFailure();
    if (reason.isEmpty() && item->data(FilmStripItemDelegate::kFailureRole).isNull())
        return;
    const QString name = QFileInfo(image->filePath()).fileName();
    item->setData(reason.isEmpty() ? QVariant() : QVariant(reason), FilmStripItemDelegate::kFailureRole);
    item->setToolTip(reason.isEmpty() ? name : tr("%1 could not be opened: %2").arg(name, reason));
}

void FilmStripWidget::setFilmStripToggleChecked(bool checked)
{
    ui->filmStripToggle->setChecked(checked);
}

bool FilmStripWidget::isFilmStripToggleChecked() const
{
    return ui->filmStripToggle->isChecked();
}

void FilmStripWidget::centerScrollList(int index)
{
    QScrollBar *bar = ui->filmStrip->horizontalScrollBar();
    // Takes the bar's values as rows: for row 10 and a page of 6 the strip starts at row 7. The
    // bar clamps the value, so photos near either end stay off the middle.
    bar->setValue(index - bar->pageStep() / 2);
}

int FilmStripWidget::leftRow() const
{
    return ui->filmStrip->indexAt(ui->filmStrip->viewport()->rect().topLeft()).row();
}

int FilmStripWidget::rightRow() const
{
    return ui->filmStrip->indexAt(ui->filmStrip->viewport()->rect().topRight()).row();
}

// Same rule as VisibleRange::contains, but read from the view itself and so for the main thread
// only. With rows 2 and 6 at the corners, 1 and 7 are out; with no item at the right corner, every
// row from 2 on is in.
bool FilmStripWidget::isIndexVisible(int index)
{
    const int left = leftRow();
    const int right = rightRow();
    return !(index < left || (right != -1 && index > right));
}

bool FilmStripWidget::shouldProcess(QString filePath, int index)
{
    return isIndexVisible(index) && !QPixmapCache::find(filePath, nullptr);
}

void FilmStripWidget::onThumbUpdated(QString)
{
    ui->filmStrip->viewport()->update();
}

void FilmStripWidget::setNavigationsButtonsVisibility()
{
    const QScrollBar *bar = ui->filmStrip->horizontalScrollBar();
    // At value 0 the previous button goes, at the maximum the next one; when all photos fit, both
    // do.
    ui->previousButton->setVisible(bar->value() > 0);
    ui->nextButton->setVisible(bar->value() < bar->maximum());
    ui->nextButton->updateGeometry();
    // The tasks get the range at once because they test it as they begin. Each call restarts the
    // single-shot timer, so the manager hears of it after 1000 ms without a change and not during
    // a scroll.
    publishVisibleRange();
    m_visibleRangeTimer.start(kVisibleRangeDelayMs);
}

void FilmStripWidget::onFilmStripToggleChecked(bool checked)
{
    ui->filmStripContainer->setVisible(checked);
    ui->filmStripToggle->setArrowType(checked ? Qt::DownArrow : Qt::UpArrow);
    // Also runs during construction, where it writes back the value just read, or the default true
    // when the key was absent.
    SettingsStore::write(QLatin1String(kFilmStripBarKey), checked);
}

bool FilmStripWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport can change size while the scroll bar keeps its value and range, for example
    // when all photos fit, so its events are watched too. They are passed on, not consumed.
    if (watched == ui->filmStrip->viewport() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        publishVisibleRange();
    return QWidget::eventFilter(watched, event);
}

void FilmStripWidget::publishVisibleRange()
{
    m_cache->setVisibleRange(leftRow(), rightRow());
}

void FilmStripWidget::reportVisibleRange()
{
    m_visibleRangeTimer.stop();
    // The rows are read anew, so the manager gets those in view when the pause ends; either may be
    // -1.
    if (m_manager)
        m_manager->setFilmstripVisibleRange(leftRow(), rightRow());
}
