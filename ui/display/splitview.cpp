/*
 * Lays two image items side by side by hanging each under its own clipper and recomputing both
 * clip rectangles whenever the model changes. The setters here only write to the model. Its
 * signals come back to the lambdas in the constructor, and each of these ends in updateClipRects,
 * so a drag, an animation and a direct call take the same path. Image items are borrowed: they are
 * detached, not deleted, when replaced or when the view goes.
 */
#include "ui/display/splitview.h"

#include "ui/display/itemclipper.h"
#include "ui/display/splitviewmodel.h"
#include "ui/display/splitviewslider.h"

#include <QGraphicsScene>

#include <algorithm>

SplitView::SplitView(QGraphicsItem *parent)
    : QGraphicsObject(parent), m_model(new SplitViewModel), m_leftClipper(new ItemClipper(this)),
      m_rightClipper(new ItemClipper(this)), m_slider(new SplitViewSlider(m_model, this))
{
    setFlag(ItemHasNoContents, true);
    connect(m_model, &SplitViewModel::requestPosChange, this, [this](double x) {
        updateClipRects(x);
        emit splitterPositionChanged(x);
    });
    connect(m_model, &SplitViewModel::requestRectChange, this, [this] {
        prepareGeometryChange();
        updateClipRects(m_model->splitterPos());
    });
    connect(m_model, &SplitViewModel::requestHasSplitChange, this,
            [this] { updateClipRects(m_model->splitterPos()); });
}

SplitView::~SplitView()
{
    // The base destructor deletes child items along with their own children, so the borrowed image
    // items must leave the clippers before it runs.
    takeChildrenOut(m_leftClipper);
    takeChildrenOut(m_rightClipper);
    // The slider drops its connections to the model in its own destructor,
    // which runs with the children after this body.
    delete m_slider;
    m_slider = nullptr;
    // The model has no parent and is deleted by hand. It goes after the slider, which reads it and
    // holds an animation on it.
    delete m_model;
    // The base destructor may still ask for the bounding rectangle.
    m_model = nullptr;
}

void SplitView::takeChildrenOut(ItemClipper *clipper)
{
    // The loop works on a copy of the child list, because detaching an item changes the clipper's
    // own list.
    const QList<QGraphicsItem *> children = clipper->childItems();
    for (QGraphicsItem *child : children) {
        if (QGraphicsScene *scene = child->scene())
            scene->removeItem(child);
        else
            child->setParentItem(nullptr);
    }
}

// Null leaves that side empty. Items may also swap sides: the new left item moves out of the right
// clipper before that one is emptied, so it is not taken out again.
void SplitView::setItems(QGraphicsItem *original, QGraphicsItem *corrected)
{
    takeChildrenOut(m_leftClipper);
    if (original)
        original->setParentItem(m_leftClipper);
    takeChildrenOut(m_rightClipper);
    if (corrected)
        corrected->setParentItem(m_rightClipper);
}

void SplitView::setSplitRect(QRectF rect)
{
    m_model->setSplitRect(rect);
}

void SplitView::setZoom(double zoom)
{
    m_model->setZoom(zoom);
}

void SplitView::setHasSplit(bool hasSplit)
{
    m_model->setHasSplit(hasSplit);
}

void SplitView::centerSplitter()
{
    m_model->setSplitterPos(m_model->splitRect().center().x());
}

void SplitView::resetSplitter()
{
    m_model->setSplitterPos(m_model->splitRect().left() - 1.0);
}

void SplitView::updateClipRects(double x)
{
    const QRectF r = m_model->splitRect();
    // The boundary stays inside the rectangle, so neither clip gets a negative width. With x from
    // 0 to 100, a position of -1 gives a = 0 and shows only the corrected item; with the split off
    // a = 100 and only the original shows.
    const double a = m_model->hasSplit() ? std::max(r.left(), std::min(x, r.right())) : r.right();
    m_leftClipper->setClipRect(QRectF(r.topLeft(), QPointF(a, r.bottom())));
    m_rightClipper->setClipRect(QRectF(QPointF(a, r.top()), r.bottomRight()));
}

bool SplitView::isDragging() const
{
    return m_slider && m_slider->isDragging();
}

QRectF SplitView::boundingRect() const
{
    return m_model ? m_model->splitRect() : QRectF();
}
