#pragma once

#include "ui/panels/fieldbinding.h"
#include "ui/panels/generictoolwidget.h"
#include "ui/panels/vekparamsfill.h"

#include <memory>

namespace Ui
{
class PreprocessWidget;
}

// The PREPROCESSING panel: an exposure shift in EV ("Image Rescalo"), a
// neutral-density filter and a corrective filter (one look of the input LUT
// library, chosen in a tree of groups) with its strength. Works on layer 0.
class PreprocessWidget : public GenericToolWidget, public VEKParamsFill
{
    Q_OBJECT
    Q_INTERFACES(VEKParamsFill)

  public:
    explicit PreprocessWidget(QWidget *parent = nullptr);
    ~PreprocessWidget() override;

    // Lists the groups in the corrective-filter tree: each group's name (not
    // selectable) with its looks under it. The filter can be checked only
    // when the list holds a group.
    template <class Group> void setLuts(const QList<Group *> &groups) { setLutEntries(lutEntries(groups)); }

    void fillParams(QVEKParams *params) override;
    void setParams(QVEKParams *params) override;
    void updateAnalysis(QVEKParams *params, VEKDetector *analysis) override;

    // The stored exposure shift and the EV it shows, both ways: the store
    // keeps -20 x (EV + 1) for a positive shift and -20 x (EV - 1) for a
    // negative one, so stored values of -19..19 all mean EV 0.
    static int storedEv(double ev);
    static double shownEv(int stored);

  private slots:
    void evSpinboxChanged(double value);
    void helpButtonClicked();
    void preprocessRadioButtonToggled(bool b);

  private:
    void setLutEntries(const QVector<LutGroupEntries> &groups);

    std::unique_ptr<Ui::PreprocessWidget> ui;
    FieldBinding m_neutralDensity;
    FieldBinding m_lutStrength;
    int m_lutGroupCount = 0;
};
