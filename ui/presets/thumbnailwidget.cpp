/*
 * Paints the picture itself and leaves the caption, star and loading animation to child widgets
 * above it. setImage fits the placeholder to the image's aspect, and refreshPixmap then scales the
 * image to that size, so paintEvent has a finished pixmap to draw, or a grey ramp when there is
 * none and nothing is loading. A selection change re-polishes the tile and elides its name again.
 */
#include "ui/presets/thumbnailwidget.h"

#include "ui_thumbnailwidget.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

ThumbnailWidget::ThumbnailWidget(const QString &name, QWidget *parent)
    : QWidget(parent), ui(new Ui::ThumbnailWidget)
{
    ui->setupUi(this);
    // The picture is painted by the tile under these two; an application style
    // sheet that gives every widget a background must not cover it.
    ui->thumbnailPlaceholder->setStyleSheet(QStringLiteral("background: transparent;"));
    ui->label->setStyleSheet(QStringLiteral("background: transparent;"));
    setName(name);
    m_movie = new QMovie(QStringLiteral(":/Style/Images/loading.svg"), QByteArray(), this);
    m_overlay = new QLabel(this);
    m_overlay->setAlignment(Qt::AlignCenter);
    m_overlay->setStyleSheet(QStringLiteral("background: transparent;"));
    // Presses over the animation go to what lies beneath it instead of stopping at the label.
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlay->setMovie(m_movie);
    m_overlay->hide();
    connect(ui->starButton, &QPushButton::clicked, this, [this](bool checked) {
        ui->starButton->setChecked(checked);
        emit favorite(checked);
    });
}

ThumbnailWidget::~ThumbnailWidget() = default;

void ThumbnailWidget::setName(const QString &name)
{
    m_name = name;
    const QFontMetrics metrics(ui->label->font());
    // The text gets the label's width less 5 pixels: a label 100 wide elides at 95.
    const QString shown = metrics.elidedText(name, Qt::ElideRight, ui->label->width() - 5);
    ui->label->setText(shown);
    // A long name is cut to the tile's width; the whole name is a hover away.
    ui->label->setToolTip(shown == name ? QString() : name);
}

QString ThumbnailWidget::shownCaption() const
{
    return ui->label->text();
}

QRect ThumbnailWidget::pictureRect() const
{
    return ui->thumbnailPlaceholder->geometry();
}

void ThumbnailWidget::setImage(const QImage &image)
{
    // Copies of a QImage share their key until one is modified, so setting the same picture again
    // skips the scaling. Null images have key 0, so a null image on a new tile also returns here.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    if (!image.size().isEmpty()) {
        const int width = ui->thumbnailPlaceholder->width();
        // Multiplying first keeps the integer division exact enough: a 240 by 160 image on a
        // placeholder 120 wide gives 120 * 160 / 240 = 80, where 160 / 240 alone would be 0. The
        // check above rules out a zero width.
        ui->thumbnailPlaceholder->setFixedHeight(width * image.height() / image.width());
        // Applies the new height at once; placeOverlay and refreshPixmap read the placeholder's
        // geometry right after and would otherwise see the old one.
        layout()->activate();
        placeOverlay();
    }
    refreshPixmap();
    update();
}

void ThumbnailWidget::refreshPixmap()
{
    if (m_image.size().isEmpty()) {
        m_pixmap = QPixmap();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels: at ratio 2 a placeholder of 120 by 80 needs 240 by
    // 160, and setting the ratio makes it draw at 120 by 80 again.
    const QSize target = ui->thumbnailPlaceholder->size() * ratio;
    m_pixmap = QPixmap::fromImage(m_image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_pixmap.setDevicePixelRatio(ratio);
}

void ThumbnailWidget::placeOverlay()
{
    const QRect area = ui->thumbnailPlaceholder->geometry();
    m_overlay->setGeometry(area);
}

void ThumbnailWidget::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    if (loading) {
        placeOverlay();
        m_overlay->show();
        m_overlay->raise();
        // The movie runs only while loading, so a finished tile spends nothing on animation.
        m_movie->start();
    } else {
        m_movie->stop();
        m_overlay->hide();
    }
    update();
}

void ThumbnailWidget::setFavorite(bool favorite)
{
    // setChecked does not emit clicked, the signal the constructor listens to, so favorite is not
    // emitted.
    ui->starButton->setChecked(favorite);
}

bool ThumbnailWidget::isFavorite() const
{
    return ui->starButton->isChecked();
}

void ThumbnailWidget::setSelectedState(bool selected)
{
    setProperty("itemSelected", selected);
    style()->unpolish(this);
    style()->polish(this);
    // The caption is polished too, so that style rules depending on the tile's property reach it
    // and its font is current when setName measures it.
    style()->unpolish(ui->label);
    style()->polish(ui->label);
    setName(m_name); // a bold caption needs a new elision
    update();
}

void ThumbnailWidget::select()
{
    setSelectedState(true);
}

void ThumbnailWidget::deselect()
{
    setSelectedState(false);
}

void ThumbnailWidget::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press, whatever the button, keeps it from the parent; a ThumbnailGroup would
    // take a left press as one on the section.
    event->accept();
    emit selected();
}

void ThumbnailWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlay();
}

void ThumbnailWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A QWidget subclass with its own paintEvent must draw this primitive for a style sheet
    // background or border to appear.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (!m_pixmap.isNull()) {
        painter.drawPixmap(ui->thumbnailPlaceholder->geometry().topLeft(), m_pixmap);
        return;
    }
    // While loading, the picture area stays empty under the animation.
    if (m_loading)
        return;
    // Nothing to draw on (no photo open): a neutral sample, a grey ramp, so
    // the tile reads as a tile above its name rather than as a hole.
    const QRect area = ui->thumbnailPlaceholder->geometry().adjusted(2, 2, -2, -2);
    QLinearGradient ramp(area.topLeft(), area.topRight());
    ramp.setColorAt(0, QColor(70, 70, 70));
    ramp.setColorAt(1, QColor(150, 150, 150));
    painter.fillRect(area, ramp);
}
