#pragma once

#include "model/params/vekrawparams.h"
#include "ui/panels/generictoolwidget.h"

#include <QSharedPointer>

#include <memory>

class QAction;
class QActionGroup;
class QMenu;

namespace Ui
{
class RAWAdjustmentsWidget;
}

// The RAW ADJUSTMENTS panel of the main window: whether the current photo can
// be developed, the camera and lens the RAW engine found, the Lens Correction
// switch, two buttons that ask for the RAW editor window, and a header menu
// that says what opening RAW files does ("AlwaysOpenRawEditor"). Of the photo's
// RAW record it edits only the group and lens-correction switches; every other
// field passes through. While a photo that can be developed is shown, the
// group cannot stay off.
class RAWAdjustmentsWidget : public GenericToolWidget
{
    Q_OBJECT

  public:
    enum EditorMode { Reprocess = 0, ReprocessAll = 1 };
    Q_ENUM(EditorMode)

    explicit RAWAdjustmentsWidget(QWidget *parent = nullptr);
    ~RAWAdjustmentsWidget() override;

    // Writes the group and lens-correction switches; nothing else. A null
    // record does nothing.
    void fillRawParams(QSharedPointer<VEKRAWParams> params);
    // Shows a record's two switches; emits nothing. A null record leaves the
    // controls as they are.
    void setRawParams(QSharedPointer<VEKRAWParams> params);
    // Whether the current photo can be developed, and its camera (make and
    // model) and lens as the RAW engine names them; shown as given, empty
    // texts included. Emits nothing.
    void setRawInfo(bool supported, const QString &camera, const QString &lens);

    bool isSupported() const { return m_supported; }

    // While auto-collapse is on, the panel is expanded exactly while the group
    // is on.
    void applyAutoCollapse() override;

  signals:
    // A user change of the group switch or of Lens Correction.
    void changed();
    void requestEditor(RAWAdjustmentsWidget::EditorMode mode);

  public slots:
    void helpButtonClicked();

  private slots:
    void on_RawRadioButton_toggled(bool checked);

  private:
    void groupSwitchToggled(bool checked);
    void showSupported(bool supported);
    void buildOpenRawMenu();

    std::unique_ptr<Ui::RAWAdjustmentsWidget> ui;
    bool m_supported = false;
    QActionGroup *m_openRawGroup = nullptr;
    QAction *m_openInEditor = nullptr;
    QAction *m_openInMainWindow = nullptr;
    QAction *m_askEachTime = nullptr;
    QMenu *rawMenu = nullptr;
};
