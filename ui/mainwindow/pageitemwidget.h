#pragma once

#include "model/document/vekimage.h"
#include "ui/panels/quickcorrectaction.h"

#include <QWidget>

#include <array>
#include <memory>

class ImageArea;
class ModifierButton;

namespace Ui
{
class PageItemWidget;
}

// One cell of the page grid: an image area showing one photo and under it the
// five quick-correct buttons S, E, R, G and B, each showing its letter and the
// photo's value. The cell only shows values and reports clicks (which mouse
// button, which modifiers); the grid and the window decide what a click does.
class PageItemWidget : public QWidget
{
    Q_OBJECT

  public:
    static constexpr int kButtonCount = 5;

    explicit PageItemWidget(QWidget *parent = nullptr);
    ~PageItemWidget() override;

    ImageArea *imageArea() const;
    // E shows at most 150; an index outside 0..4 is ignored.
    void setQuickCorrectValue(int index, int value);
    // 0 for an index outside 0..4.
    int quickCorrectValue(int index) const;
    void setQuickCorrectButtonsVisible(bool visible, bool retainSizeWhenHidden);
    void clearImage();

  public slots:
    void setQuickCorrectValues(SharedVekImage image);

  signals:
    void quickCorrectChanged(QuickCorrectAction action, Qt::MouseButton buttonClicked,
                             Qt::KeyboardModifiers modifiersHeld);

  private:
    std::unique_ptr<Ui::PageItemWidget> ui;
    std::array<ModifierButton *, kButtonCount> m_buttons{};
};
