#pragma once

#include "ui/panels/fieldbinding.h"
#include "ui/panels/generictoolwidget.h"
#include "ui/panels/vekparamsfill.h"

#include <memory>

namespace Ui
{
class ColorWidget;
}

// The COLOR panel: Color Restore, Color Vibrancy, Fidelity with its mode,
// Tint Correction with its method, Sky Enhance and Foliage Enhance with their
// LUTs. Works on layer 0; the analysis says whether a tint was detected.
class ColorWidget : public GenericToolWidget, public VEKParamsFill
{
    Q_OBJECT
    Q_INTERFACES(VEKParamsFill)

  public:
    explicit ColorWidget(QWidget *parent = nullptr);
    ~ColorWidget() override;

    // The sky looks, listed without a "None" entry; Sky Enhance can be
    // checked only when a look was listed.
    template <class Group> void setSkyLuts(const QList<Group *> &groups)
    {
        setSkyCheckable(fillLutComboBox(groups, skyCombo(), false));
    }
    // The green and brown foliage looks, each list with a leading "None";
    // Foliage Enhance can be checked only when a look was listed in either.
    template <class Group> void setFoliageLuts(const QList<Group *> &green, const QList<Group *> &brown)
    {
        const bool brownListed = fillLutComboBox(brown, foliageBrownCombo(), true);
        const bool greenListed = fillLutComboBox(green, foliageGreenCombo(), true);
        setFoliageCheckable(greenListed || brownListed);
    }

    void fillParams(QVEKParams *params) override;
    void setParams(QVEKParams *params) override;
    void updateAnalysis(QVEKParams *params, VEKDetector *analysis) override;

    void applyAutoCollapse() override;

  private slots:
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);

  private:
    QComboBox *skyCombo() const;
    QComboBox *foliageGreenCombo() const;
    QComboBox *foliageBrownCombo() const;
    void setSkyCheckable(bool checkable);
    void setFoliageCheckable(bool checkable);

    std::unique_ptr<Ui::ColorWidget> ui;
    FieldBinding m_restore;
    FieldBinding m_vibrancy;
    FieldBinding m_fidelity;
    FieldBinding m_tint;
    FieldBinding m_sky;
    FieldBinding m_foliageGreen;
    FieldBinding m_foliageBrown;
};
