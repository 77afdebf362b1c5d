#pragma once

#include "model/presets/expandablegroup.h"
#include "model/presets/preset.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class PresetSourceText;
class QXmlStreamReader;
class QXmlStreamWriter;

// A named list of presets, shown as a collapsible section of the browsers. The
// groups of the embedded files and the favourites are read-only. The group
// holds a shared handle per member and forwards each member's changed() as
// presetChanged(); a member may stand in several groups.
class PresetGroup : public ExpandableGroup
{
    Q_OBJECT

  public:
    // An empty group; a non-empty name becomes its "user" name.
    explicit PresetGroup(const QString &name = QString());
    ~PresetGroup() override;

    // The name for the language (used as given), then "user", then "en", then
    // the first entry; not trimmed.
    QString name(QString language) const override;
    QMap<QString, QString> names() const { return m_names; }
    // Emits namesChanged when the entry really changes.
    void setName(const QString &name, const QString &language);

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // The origin flag the reader received (true for the embedded files).
    bool isBuiltIn = false;
    // The file of the user preset folder this group was read from or last
    // written to (a name inside that folder); empty while it has none. A group
    // keeps its file across renames and restarts, so two groups never share one.
    QString fileName;
    // That file as this instance last read or wrote it: the digest of its
    // bytes and the digest of each member's element by its key (identifier,
    // and which member of that identifier it is: 0 for the first). A save
    // compares the file with it to find what another writer changed there.
    QByteArray fileDigest;
    QHash<QPair<qint32, int>, QByteArray> fileMembers;
    // What the group element held that this version does not know: its
    // attributes and other children, kept as they were read (UTF-8 element
    // texts; the attributes as the group's start tag alone).
    QByteArray keptStartTag;
    QList<QByteArray> keptChildren;

    QList<QSharedPointer<Preset>> presets() const { return m_presets; }
    // Replaces the list without signals; every new member's group becomes this
    // group. The previous members are left as they are.
    void setPresets(const QList<QSharedPointer<Preset>> &presets);

    // Inserts at the index (-1: at the end; others clamped to 0..count) and
    // emits presetAdded. A member keeps the group it already had.
    void insertPreset(const QSharedPointer<Preset> &preset, int index = -1);
    void addPreset(const QSharedPointer<Preset> &preset);

    // The first member equal in content, or -1.
    int indexOf(const QSharedPointer<Preset> &preset) const;
    // The first member whose name for the language equals the text; null when none.
    QSharedPointer<Preset> findPreset(const QString &name, const QString &language = QString()) const;

    // Removes that very object (not an equal copy) with both removal signals.
    void removePreset(const QSharedPointer<Preset> &preset);
    // Emits presetAboutToBeRemoved, removes the member, emits presetRemoved. The
    // member keeps its group and its change forwarding. An index outside the
    // list does nothing.
    void removeAt(int index);
    // Removes that very object without signals, clears its group and stops
    // forwarding its changes.
    void takePreset(const QSharedPointer<Preset> &preset);

    // The "group" element: names, readonly, the kept children, then each
    // member's profile. With spans given and a writer on a device, receives
    // where each member's element begins and ends on that device.
    void write(QXmlStreamWriter &writer, QVector<QPair<qint64, qint64>> *spans = nullptr) const;

  signals:
    // A name entry changed (a rename); the reader's names emit nothing.
    void namesChanged();
    void presetAdded(QSharedPointer<Preset> preset);
    void presetAboutToBeRemoved(QSharedPointer<Preset> preset);
    void presetRemoved(QSharedPointer<Preset> preset);
    void presetChanged(QSharedPointer<Preset> preset);

  private:
    void forwardChanges(const QSharedPointer<Preset> &preset);
    int indexOfObject(const Preset *preset) const;

    QMap<QString, QString> m_names;
    QList<QSharedPointer<Preset>> m_presets;
    bool m_readOnly = false;
    QMultiHash<const Preset *, QMetaObject::Connection> m_forwardings;

    friend PresetGroup *readGroup(QXmlStreamReader &, bool, bool, const PresetSourceText *);
};

// Same names, readonly flag and members (presetsEqual, position by position).
bool presetGroupsEqual(const PresetGroup &a, const PresetGroup &b);

// Reads the "group" element the reader stands on into a new group that the
// caller owns. Child names are compared in lower case ("readOnly" is
// "readonly"). A profile that leaves the reader in error is dropped; the caller
// checks the reader afterwards and drops the group when there is an error.
// With the reader's text given, the members keep their sources and the group
// keeps what it holds that this version does not know.
PresetGroup *readGroup(QXmlStreamReader &reader, bool isBuiltIn, bool readIcons,
                       const PresetSourceText *text = nullptr);

// Writes where the writer stands a profile element per preset; with spans
// given and a writer on a device, receives where each begins and ends there.
void writeProfiles(QXmlStreamWriter &writer, const QList<QSharedPointer<Preset>> &presets,
                   QVector<QPair<qint64, qint64>> *spans);
