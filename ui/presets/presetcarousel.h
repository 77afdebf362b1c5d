#pragma once

#include "model/presets/presetgroup.h"

#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QWidget>

#include <memory>

class Preset;
class PresetGroup;
class QToolButton;

namespace Ui
{
class PresetCarousel;
}

// The strip of preset buttons in the main window: the presets of one group as
// 100 x 50 buttons, a combo to choose the group and two arrows that scroll by a
// button. A click, or the keys 1..9 and 0, asks for a preset; the window tells
// back which preset the photo carries, and exactly its button is checked. The
// favourites group (given by pointer) is sticky: once shown, only the user's
// combo choice or its removal leaves it.
class PresetCarousel : public QWidget
{
    Q_OBJECT

  public:
    static constexpr int kButtonWidth = 100;

    explicit PresetCarousel(QWidget *parent = nullptr);
    ~PresetCarousel() override;

    PresetGroup *currentGroup() const { return m_currentGroup; }
    QList<QToolButton *> buttons() const { return m_buttons; }
    void setFavoritesGroup(PresetGroup *group) { m_favorites = group; }

  signals:
    void requestActivatePreset(QSharedPointer<Preset> preset);

  public slots:
    void setCurrentPresetGroup(PresetGroup *group, bool force = false);
    void setCurrentPreset(QSharedPointer<Preset> preset);
    void setPresetGroups(const QList<PresetGroup *> &groups);
    void appendGroup(PresetGroup *group);
    void insertGroup(PresetGroup *group, int position);
    void presetAdded(QSharedPointer<Preset> preset);
    void presetChanged(QSharedPointer<Preset> preset);
    void presetRemoved(QSharedPointer<Preset> preset);
    void presetGroupAboutToBeRemoved(PresetGroup *group);
    void buildCarousel();

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    void refillGroupList();
    void updateNavigationButtons();
    // Lights exactly the button of the photo's preset, when the group shown has it.
    void markCurrentPreset();
    void activatePresetAt(int position);
    bool isFavorites(const PresetGroup *group) const;
    QToolButton *makeButton(const QSharedPointer<Preset> &preset);

    std::unique_ptr<Ui::PresetCarousel> ui;
    QList<PresetGroup *> m_groups;
    QList<QToolButton *> m_buttons;
    PresetGroup *m_currentGroup = nullptr;
    QSharedPointer<Preset> m_currentPreset;
    QPointer<PresetGroup> m_favorites;
};
