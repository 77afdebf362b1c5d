#pragma once

#include "model/params/vekparams.h"
#include "ui/panels/fieldbinding.h"
#include "ui/panels/generictoolwidget.h"
#include "ui/panels/vekparamsfill.h"

#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QToolButton;

// What the four face-retouching panels (SKIN, EYES, FACE, MAKEUP) share: the
// construction of header, rows and expansion, the change sources, and the two
// rules that move a parameter block in and out of the controls. A panel builds
// its form, describes it in a Setup and hands it to setupPanel; anything more
// it keeps in the two hooks.
//
// Rows: a switch, a level pair bound to a field of the table, the switch's
// field, and further controls that count as the row's for activation. Modes:
// a combo box whose index (plus an offset) is a field, written with its row.
class FaceRetouchPanel : public GenericToolWidget, public VEKParamsFill
{
    Q_OBJECT
    Q_INTERFACES(VEKParamsFill)

  public:
    // Writes the group switch and each row: a row that is off keeps its level
    // and modes in the block, unless the panel writes every field.
    void fillParams(QVEKParams *params) final;
    // Shows a block with the panel's own signals blocked. Mode values outside
    // a combo box's items (possible in preset files) show clamped, so the next
    // fill writes a valid one.
    void setParams(QVEKParams *params) final;
    void updateAnalysis(QVEKParams *params, VEKDetector *analysis) override;

    void applyAutoCollapse() override;

  public slots:
    // The help icon follows the group switch.
    void groupRadioButtonToggled(bool b);
    // Opens the panel's page of the help site.
    void helpButtonClicked();

  protected:
    struct Row {
        QCheckBox *toggle;
        bool VEKParams::*on;
        const char *levelField;
        SliderWrapper *slider;
        SpinBoxWrapper *spin;
        QVector<QWidget *> more; // further controls of the row's activation group
    };
    struct Mode {
        QComboBox *combo;
        int VEKParams::*field;
        int offset; // stored value = index + offset
        int row;    // the row that writes it
        QStringList items;
    };
    struct Setup {
        QAbstractButton *groupSwitch;
        bool VEKParams::*groupField;
        QAbstractButton *helpButton;
        QToolButton *showButton;
        QString helpPage;
        QString settingsKey;
        Qt::Key shortcut;
        std::vector<Row> rows;
        std::vector<Mode> modes;
        bool writeOffRows = false; // write levels and modes of rows that are off
    };

    explicit FaceRetouchPanel(QWidget *parent);

    // The construction steps after the form: fixed width, wheel protection,
    // combo items, group switch and activation groups, expansion action with
    // its setting, help icon, change sources, double-click defaults.
    void setupPanel(Setup setup);

    // Fields of the panel beyond group, rows and modes.
    virtual void fillMore(VEKParams &block);
    virtual void showMore(const VEKParams &block);

  private:
    Setup m_setup;
    std::vector<FieldBinding> m_levels;
};
