#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QMovie;

namespace Ui
{
class ThumbnailWidget;
}

// One tile of a thumbnail browser: the item's thumbnail, its name (elided to
// the caption) and a star for favourites; a loading animation sits over the
// picture while the thumbnail is still being rendered. The picture is scaled
// once, when it is set, so painting only draws it.
class ThumbnailWidget : public QWidget
{
    Q_OBJECT

  public:
    explicit ThumbnailWidget(const QString &name, QWidget *parent = nullptr);
    ~ThumbnailWidget() override;

    void setName(const QString &name);
    QString name() const { return m_name; }
    // Nothing for an image with the stored cache key; otherwise the placeholder
    // takes the image's aspect at its width.
    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // Checks or unchecks the star without emitting favorite.
    void setFavorite(bool favorite);
    bool isFavorite() const;
    void select();
    void deselect();

    // The caption's text as shown (elided), for tests and accessibility.
    QString shownCaption() const;
    // The rectangle the picture is drawn into, in tile coordinates.
    QRect pictureRect() const;
    QMovie *loadingMovie() const { return m_movie; }

  signals:
    void favorite(bool starred);
    void selected();

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void setSelectedState(bool selected);
    void placeOverlay();
    void refreshPixmap();

    std::unique_ptr<Ui::ThumbnailWidget> ui;
    QString m_name;
    QImage m_image;
    QPixmap m_pixmap; // m_image at the picture's size
    bool m_loading = false;
    QLabel *m_overlay = nullptr;
    QMovie *m_movie = nullptr;
};
