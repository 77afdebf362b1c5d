#pragma once

#include "model/params/qvekparams.h"
#include "model/presets/presetvaluecodec.h"

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include <memory>

class PresetGroup;
class PresetSourceText;
class QXmlStreamReader;
class QXmlStreamWriter;

// One icon record of a preset: format "svg" with a whole SVG document as data,
// or "builtIn" with the UTF-8 resource path of an embedded icon. Other formats
// are kept and written but never drawn.
struct PresetIcon {
    QString format;
    QByteArray data;

    bool operator==(const PresetIcon &other) const { return format == other.format && data == other.data; }
    bool operator!=(const PresetIcon &other) const { return !(*this == other); }
};

// A named, described correction the user applies in one step: four-layer
// correction parameters with names and descriptions per language ("user" holds
// a typed name or one a file gave without a language), an identifier, a format
// version (3 current, 2 older), flags and icon records. Always handled through
// QSharedPointer<Preset>. Its own operations never emit changed(); code that
// edits a preset in place emits it afterwards.
class Preset : public QObject
{
    Q_OBJECT

  public:
    // Default parameters with the "Light Portrait Vignette" prepared in layers 1
    // and 2, the gradient layers switched off and their finishing switches off.
    Preset();
    ~Preset() override;

    QMap<QString, QString> names;
    QMap<QString, QString> descriptions;
    qint32 uid = 0;
    qint32 version = 3;
    bool current = false;
    bool readOnly = false;
    // The group that took the preset first; cleared when it is taken out, and
    // by itself when that group is destroyed.
    QPointer<PresetGroup> group;
    bool isBuiltIn = false;
    QList<PresetIcon> icons;
    QIcon cachedIcon;
    // The "profile" element this preset was read from or last written as, in
    // UTF-8, and whether that read kept its icons; empty for a preset made
    // here. It holds what this version does not know (a newer version's
    // elements and attributes, another version's layout): a preset that still
    // reads as its source is written back as that source, unchanged.
    QByteArray source;
    bool sourceIcons = true;

    // The name for a language (a null text: the user-interface language), then
    // "user", then "en", then the first entry; trimmed.
    QString name(const QString &language = QString()) const;
    // The same lookup in descriptions; not trimmed.
    QString description(const QString &language = QString()) const;
    // Changes the entry of the language and the "user" entry, where they exist.
    void setName(const QString &name, const QString &language = QString());

    QVEKParams *params() { return m_params.get(); }
    const QVEKParams *params() const { return m_params.get(); }
    VEKParams *layerParams(int layer) { return &m_params->layerParams(layer); }
    const VEKParams *layerParams(int layer) const { return &m_params->layerParams(layer); }

    bool hasGroup() const;
    // A copy of the first record of that format; an empty record when none.
    PresetIcon iconData(const QString &format) const;
    // Built on first use from the records (an "svg" drawing, replaced by a
    // "builtIn" one), else the initials of the name; cached until cleared.
    QIcon icon();
    void clearIconCache();

    void copyParamsFrom(const QSharedPointer<Preset> &other);
    // Everything, the group and origin included; emits nothing.
    void copyFrom(const QSharedPointer<Preset> &other);

    // True when the preset no longer reads as its source: edited since, or
    // without a source that reads on its own.
    bool differsFromSource() const;

    // The "profile" element: the source as it stands while the preset does
    // not differ from it; otherwise the older form for version 2 and the full
    // form for any other, which says version 3 (its layout), with the
    // elements and attributes of the source that this version does not know
    // kept after its own.
    void write(QXmlStreamWriter &writer) const;

  signals:
    void changed();

  private:
    void writeProfileV3(QXmlStreamWriter &writer) const;
    void writeProfileV2(QXmlStreamWriter &writer) const;

    std::unique_ptr<QVEKParams> m_params;
};

// Same parameters, names, descriptions, icon records, read-only and current
// flags, version and identifier; group, origin and cached icon take no part.
bool presetsEqual(const Preset &a, const Preset &b);
bool presetDiffers(const Preset &a, const Preset &b);

// Reads the "profile" element the reader stands on into a new preset. Elements
// of both versions are accepted side by side; unknown ones are skipped (and
// kept in the preset's source when the reader's text is given). The caller
// checks the reader's error state afterwards and drops the preset when there
// is an error.
QSharedPointer<Preset> readProfile(QXmlStreamReader &reader, bool isBuiltIn, bool readIcons,
                                   const PresetSourceText *text = nullptr);
