#pragma once

#include <QList>
#include <QString>
#include <QVector>
#include <QWidget>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QComboBox;
class QKeySequence;
class QToolButton;
class SliderWrapper;
class SpinBoxWrapper;
class DoubleSpinBoxWrapper;

// The base of every correction panel: a collapsible header whose state lives
// in a setting named after the panel ("ShowToneTool"), a group switch that
// turns the panel's corrections on and off, a help button, and activation on
// use: touching any control of a switched-off row or panel switches the row
// and the panel on. The subclass builds its form, then calls the helpers below
// in the order of its construction; it announces every user change with
// changed (moving).
class GenericToolWidget : public QWidget
{
    Q_OBJECT

  public:
    explicit GenericToolWidget(QWidget *parent = nullptr);

    void setGroupButton(QAbstractButton *button);
    QAbstractButton *groupButton() const { return m_groupButton; }

    // Activation on use for one row: a release of the mouse on any widget of
    // the list runs the rule with the first widget (the row's switch), even
    // on a disabled widget; when the rule acts the release is consumed.
    void addActivationGroup(const QVector<QWidget *> &widgets);

    bool activationEnabled() const { return m_activationEnabled; }
    void setActivationEnabled(bool enabled) { m_activationEnabled = enabled; }

    // Restores the expansion from settingsKey (default expanded), ties action
    // and show button together and persists every change of either.
    void setupShowAction(const QString &settingsKey, QAction *action, QToolButton *showButton);

    bool autoCollapse() const { return m_autoCollapse; }
    // Does nothing here; panels that fold with their group switch override it.
    virtual void applyAutoCollapse();

    // Lists the looks of the groups in combo: with withNone a first "None"
    // entry holding the zero identifier, then each group's looks (name shown,
    // identifier as user data); with several groups each group's looks follow
    // an entry with its name that cannot be chosen. True when a look was
    // listed. Group is LookGroup or any type with name(QString) and looks(),
    // whose looks have name(QString) and id().
    template <class Group> bool fillLutComboBox(const QList<Group *> &groups, QComboBox *combo, bool withNone)
    {
        return fillLutEntries(lutEntries(groups), combo, withNone);
    }

    // The identifier text of "no LUT": 32 zeros.
    static QString zeroLutText();

  public slots:
    void setAutoCollapse(bool b);

  signals:
    void changed(bool moving);

  protected slots:
    // Arrow and setting follow the expansion action.
    void setToolExpanded(bool expanded);

  protected:
    void showEvent(QShowEvent *event) override;

    // One wheel filter, owned by the panel, on every descendant: a wheel turn
    // over a control without keyboard focus scrolls the column instead.
    void protectFromWheel();
    // Creates the expansion action with its shortcut and sets it up.
    QAction *setupExpansion(const QString &settingsKey, const QKeySequence &shortcut,
                            QToolButton *showButton);
    // As setupExpansion, but the panel starts expanded whatever the setting
    // holds (the setting is not read); each later change is still written.
    QAction *setupExpansionStartingExpanded(const QString &settingsKey, const QKeySequence &shortcut,
                                            QToolButton *showButton);
    // The shared auto-collapse: while on, the show button follows the switch.
    void collapseWithGroupSwitch();
    void openHelpPage(const QString &page) const;
    static void showHelpIcon(QAbstractButton *helpButton, bool groupOn);

    // The wiring of changed: sliders and spin boxes queued (both halves of a
    // pair agree by then), check boxes, switches and option groups direct.
    void emitChangedOnSlide(SliderWrapper *slider);
    void emitChangedOnSpin(SpinBoxWrapper *spin);
    void emitChangedOnSpin(DoubleSpinBoxWrapper *spin);
    void emitChangedOnToggle(QAbstractButton *button);
    void emitChangedOnClick(QButtonGroup *group);

    // A group of looks as the LUT lists show it: its name, then each look's
    // name and identifier (32 hexadecimal digits).
    struct LutEntry {
        QString name;
        QString id;
    };
    struct LutGroupEntries {
        QString name;
        QVector<LutEntry> looks;
    };
    template <class Group> static QVector<LutGroupEntries> lutEntries(const QList<Group *> &groups);

  private:
    void tieShowAction(const QString &settingsKey, QAction *action, QToolButton *showButton, bool expanded);
    bool fillLutEntries(const QVector<LutGroupEntries> &groups, QComboBox *combo, bool withNone);
    bool activateOnClick(QObject *first);
    void switchGroupOn();

    bool m_autoCollapse = false;
    bool m_activationEnabled = true;
    QAbstractButton *m_groupButton = nullptr;
    QToolButton *m_showButton = nullptr;
    QString m_settingsKey;
};

template <class Group>
QVector<GenericToolWidget::LutGroupEntries> GenericToolWidget::lutEntries(const QList<Group *> &groups)
{
    QVector<LutGroupEntries> entries;
    for (Group *group : groups) {
        if (!group)
            continue;
        LutGroupEntries list;
        list.name = group->name(QString());
        for (const auto *look : group->looks()) {
            if (look)
                list.looks.append({look->name(QString()), look->id()});
        }
        entries.append(list);
    }
    return entries;
}
