#pragma once

#include "ui/panels/finishingtonerows.h"
#include "ui/panels/generictoolwidget.h"
#include "ui/panels/vekparamsfill.h"

#include <QList>

#include <memory>
#include <vector>

class GlobalOperationsManager;
class ImageArea;
class QCheckBox;
class QComboBox;

namespace Ui
{
class GraduatedFilterWidget;
}

// The GRADUATED FILTER panel: two gradient layers (1 and 2) sharing one
// geometry, radial (layer 1 inside the ellipse, layer 2 outside) or linear
// (layer 1 towards the top, layer 2 towards the bottom), each with ten tone
// rows and the sky and foliage looks. The centre is picked on the photo with
// "Place Center"; built-in presets set geometry and both layers at once. The
// panel keeps a working copy of the whole parameter object, so the layer not
// shown keeps its values; the window hands its fillParams result to the photo
// whole.
class GraduatedFilterWidget : public GenericToolWidget, public VEKParamsFill
{
    Q_OBJECT
    Q_INTERFACES(VEKParamsFill)

  public:
    explicit GraduatedFilterWidget(QWidget *parent = nullptr);
    ~GraduatedFilterWidget() override;

    // Layers 1 and 2 of params keep their other fields: only the panel's own
    // fields, masks 1 and 2 and the layers switch are written.
    void fillParams(QVEKParams *params) override;
    void setParams(QVEKParams *params) override;
    void updateAnalysis(QVEKParams *params, VEKDetector *analysis) override;
    void applyAutoCollapse() override;

    // The sky looks (no "None"); Sky Enhance can be checked only once one is listed.
    template <class Group> void setSkyLuts(const QList<Group *> &groups)
    {
        setSkyCheckable(fillLutComboBox(groups, skyCombo(), false));
    }
    // The green and brown foliage looks, each with a leading "None".
    template <class Group> void setFoliageLuts(const QList<Group *> &green, const QList<Group *> &brown)
    {
        const bool brownListed = fillLutComboBox(brown, foliageBrownCombo(), true);
        const bool greenListed = fillLutComboBox(green, foliageGreenCombo(), true);
        setFoliageCheckable(greenListed || brownListed);
    }
    void setGlobalOperationsManager(GlobalOperationsManager *manager);

    int currentLayer() const { return m_currentLayer; }
    const QVEKParams &workingCopy() const { return *m_working; }

  public slots:
    void activeImageAreaChanged(int, ImageArea *newArea);

  signals:
    void skip();
    void maskChanging();
    void maskChangeFinished();

  private slots:
    void on_graduatedFilterRadioButton_toggled(bool checked);
    void on_helpButton_clicked();
    void on_radialGradientButton_clicked();
    void on_linearGradientButton_clicked();
    void on_insideButton_clicked();
    void on_outsideButton_clicked();
    void on_invertButton_clicked();
    void on_presetComboBox_activated(const QString &presetName);

  private:
    QComboBox *skyCombo() const;
    QComboBox *foliageGreenCombo() const;
    QComboBox *foliageBrownCombo() const;
    void setSkyCheckable(bool checkable);
    void setFoliageCheckable(bool checkable);

    // The change handler: the shown controls into the working copy, then the
    // announcements. geometry: a gradient geometry slider sent it.
    void controlsChanged(bool moving, bool geometry);
    void writeMasks();
    void showWorkingCopy();
    void showMaskGeometry(const VEKLayerMask &mask);
    void setRadialMode(bool radial);

    std::unique_ptr<Ui::GraduatedFilterWidget> ui;
    std::unique_ptr<QVEKParams> m_working;
    int m_currentLayer = 2;
    std::vector<FinishingToneRow> m_rows;
};
