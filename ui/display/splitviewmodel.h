#pragma once

#include <QObject>
#include <QRectF>

// The state of the before/after split: where the splitter line stands (scene x),
// which region is split (the shown region), whether the split is on (off while
// the whole region shows the original) and the zoom, for drawing the slider at
// a constant screen size. Every setter announces only a real change (Qt's fuzzy
// comparison); the slider's animation drives the property "splitterPos".
class SplitViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double splitterPos READ splitterPos WRITE setSplitterPos NOTIFY requestPosChange)

  public:
    explicit SplitViewModel(QObject *parent = nullptr);

    double splitterPos() const { return m_splitterPos; }
    QRectF splitRect() const { return m_splitRect; }
    bool hasSplit() const { return m_hasSplit; }
    double zoom() const { return m_zoom; }

  signals:
    void requestPosChange(double postion);
    void requestRectChange(QRectF rect);
    void requestHasSplitChange(bool hasSplit);
    void requestZoomChange(double zoom);

  public slots:
    void setSplitterPos(double newPos);
    // Keeps the splitter at its relative place in the new rectangle; the first
    // rectangle puts it one unit left of its left edge.
    void setSplitRect(QRectF rect);
    void setHasSplit(bool hasSplit);
    void setZoom(double zoom);

  private:
    double m_splitterPos = -1.0;
    QRectF m_splitRect;
    bool m_hasSplit = true;
    double m_zoom = 1.0;
};
