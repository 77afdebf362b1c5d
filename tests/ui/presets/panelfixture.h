#pragma once

#include "presetfixtures.h"
#include "ui/presets/presetmanager.h"
#include "ui/presets/presetwidget.h"

#include <memory>

// A presets panel wired to its own manager the way the main window wires it:
// groups "Portraits" (Warm, Soft-Light, Cool), "Black-White" (Soft, Grain) and a
// read-only "Built in" (Soft), uids 1..6 in that order.
struct PanelFixture {
    PresetManager manager;
    std::unique_ptr<PresetWidget> panel;

    static QList<PresetGroup *> makeGroups()
    {
        QList<PresetGroup *> groups{new PresetGroup("Portraits"), new PresetGroup("Black-White"),
                                    new PresetGroup("Built in")};
        int uid = 1;
        for (const char *name : {"Warm", "Soft-Light", "Cool"})
            groups[0]->addPreset(namedPreset(name, uid++));
        for (const char *name : {"Soft", "Grain"})
            groups[1]->addPreset(namedPreset(name, uid++));
        groups[2]->setReadOnly(true);
        groups[2]->addPreset(namedPreset("Soft", uid++, true));
        return groups;
    }

    PanelFixture() : panel(new PresetWidget)
    {
        PresetWidget *p = panel.get();
        p->setPresetManager(&manager);
        QObject::connect(&manager, &PresetManager::presetGroupsChanged, p, &PresetWidget::setPresetGroups);
        QObject::connect(&manager, &PresetManager::presetGroupAdded, p, &PresetWidget::insertPresetGroup);
        QObject::connect(&manager, &PresetManager::presetGroupAboutToBeRemoved, p,
                         &PresetWidget::presetGroupAboutToBeRemoved);
        QObject::connect(&manager, &PresetManager::presetAboutToBeRemoved, p,
                         &PresetWidget::presetAboutToBeRemoved);
        QObject::connect(p, &PresetWidget::requestAppendPresetGroup, &manager, &PresetManager::appendGroup);
        manager.setPresetGroups(makeGroups());
        p->resize(320, 600);
    }
    ~PanelFixture() { panel.reset(); } // the panel goes before the manager's groups

    PresetGroup *group(const QString &name) const { return manager.findGroup(name); }
    QSharedPointer<Preset> preset(const QString &group, int row) const
    {
        return this->group(group)->presets().at(row);
    }
};
