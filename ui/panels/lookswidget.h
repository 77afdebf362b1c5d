#pragma once

#include "ui/panels/fieldbinding.h"
#include "ui/panels/generictoolwidget.h"
#include "ui/panels/vekparamsfill.h"

#include <QList>
#include <QModelIndex>

#include <memory>
#include <string>

class LookGroup;
class LooksModel;

namespace Ui
{
class LooksWidget;
}

// The LOOK panel: switches the look (the correction's output LUT) on and off,
// chooses it by group and name and sets its strength. Its selection is the
// current look of the shared LooksModel, so the side panel's views and this
// panel always show the same look; fillParams writes bGroupLooks, boutLUT,
// outLUT and iOutLUTstrength of layer 0.
class LooksWidget : public GenericToolWidget, public VEKParamsFill
{
    Q_OBJECT
    Q_INTERFACES(VEKParamsFill)

  public:
    explicit LooksWidget(QWidget *parent = nullptr);
    ~LooksWidget() override;

    // The shared model, once the side panel has filled it. Until then the
    // panel works on an empty model of its own.
    void setLooksModel(LooksModel *model);
    LooksModel *looksModel() const { return m_model; }
    int strength() const;

    void fillParams(QVEKParams *params) override;
    void setParams(QVEKParams *params) override;
    void updateAnalysis(QVEKParams *params, VEKDetector *analysis) override;

  public slots:
    void setStrength(int value, bool moving);

  signals:
    void appEventGenerated(std::string category, std::string name);

  private slots:
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);
    void groupSelectionChanged(int index);
    void rowsInserted(const QModelIndex &parent, int row);
    void removeGroup(const QModelIndex &parent, int row);

  private:
    void setGroupItems(const QList<LookGroup *> &groups);
    void insertGroupItem(LookGroup *group, int row);
    void fillLookCombo(LookGroup *group);
    QModelIndex comboIndex() const;
    void lookComboChanged();
    void lookSwitchToggled(bool on);
    void groupSwitchToggled(bool on);
    void showCurrentLook();
    // Shows the look at index (or nothing) in both combo boxes without
    // making anything current.
    void showInCombos(const QModelIndex &index);
    void makeCurrent(const QModelIndex &index);

    std::unique_ptr<Ui::LooksWidget> ui;
    FieldBinding m_strength;
    QList<LookGroup *> m_groups;
    LooksModel *m_model = nullptr;
    // Set while the combo boxes are moved to the model's current look: their
    // own change signals must not make another look current meanwhile.
    bool m_following = false;
};
