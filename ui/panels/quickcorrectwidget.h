#pragma once

#include "ui/panels/generictoolwidget.h"
#include "ui/panels/quickcorrectaction.h"
#include "ui/panels/vekparamsfill.h"

#include <memory>

class ModifierButton;

namespace Ui
{
class QuickCorrectWidget;
}

// The QUICK CORRECTIONS panel: five buttons show the overall strength, the
// exposure and the three colour offsets; a click with any mouse button and
// modifiers asks the main window for a step (quickCorrectChanged), and the new
// values come back through setParams and setActionValue. SKIP, SYNC, COPY and
// PASTE trigger the main window's actions. Writes bGroupQuickCorrect and the
// offsets of layer 0.
class QuickCorrectWidget : public GenericToolWidget, public VEKParamsFill
{
    Q_OBJECT
    Q_INTERFACES(VEKParamsFill)

  public:
    explicit QuickCorrectWidget(QWidget *parent = nullptr);
    ~QuickCorrectWidget() override;

    // Shows a value on its button, quietly; the exposure limited to -100..150.
    void setActionValue(QuickCorrectAction action, int value);
    // The main window's actions; a button whose action is null does nothing.
    void setActions(QAction *sync, QAction *copy, QAction *paste, QAction *skip);

    void fillParams(QVEKParams *params) override;
    void setParams(QVEKParams *params) override;
    void updateAnalysis(QVEKParams *params, VEKDetector *analysis) override;

  signals:
    void quickCorrectChanged(QuickCorrectAction action, Qt::MouseButton buttonClicked,
                             Qt::KeyboardModifiers modifiersHeld);

  private slots:
    void on_quickCorrectionsRadioButton_toggled(bool checked);
    void on_helpButton_clicked();
    void on_syncButton_clicked();
    void on_copyButton_clicked();
    void on_pasteButton_clicked();
    void on_skipButton_clicked();

  private:
    ModifierButton *button(QuickCorrectAction action) const;

    std::unique_ptr<Ui::QuickCorrectWidget> ui;
    bool m_autoExposureValid = false;
    int m_autoExposureStrength = 0;
    QAction *m_syncAction = nullptr;
    QAction *m_copyAction = nullptr;
    QAction *m_pasteAction = nullptr;
    QAction *m_skipAction = nullptr;
};
