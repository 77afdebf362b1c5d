#pragma once

#include <QObject>
#include <QString>

// A collapsible section of the browsers (a preset group, a look group). It keeps
// only the expanded state and announces its changes; each subclass says which
// name the section shows for a language. A new group is collapsed. The state is
// plain data of the group, so it lives with the model: the browsers' section
// widgets read it and follow statusChanged, and ask the group to change it.
class ExpandableGroup : public QObject
{
    Q_OBJECT

  public:
    explicit ExpandableGroup(QObject *parent = nullptr);

    // The name to show for a language.
    virtual QString name(QString language) const = 0;

    void expand();
    void collapse();
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }

  signals:
    // Emitted only when the state really changes.
    void statusChanged(bool expanded);

  private:
    bool m_expanded = false;
};
