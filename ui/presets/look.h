#pragma once

#include <QImage>
#include <QMap>
#include <QMetaType>
#include <QString>

class LookGroup;
class QXmlStreamReader;

// One look: a 3D colour lookup table in a ".cube" file, named by language and
// known to the engine by its identifier. Owned by its group.
class Look
{
  public:
    // The look of a file found in a plain folder: named after the file without
    // ".cube", identified by the digest of prefix + relativePath + "/" + fileName.
    Look(const QString &baseFolder, const QString &relativePath, const QString &fileName,
         const QString &prefix);

    // Reads the "look" element the reader stands on. A "filename" that is
    // absolute, climbs with "..", or resolves outside the library is refused
    // (logged; the look keeps an empty identifier), as is one whose file is
    // missing.
    static Look *fromXml(QXmlStreamReader &reader, const QString &baseFolder, const QString &relativePath,
                         const QString &prefix);

    // A null language means the interface language; then "user", "en", the
    // smallest key, empty.
    QString name(const QString &language = QString()) const;
    QMap<QString, QString> names() const { return m_names; }
    int order() const { return m_order; }
    QString fileName() const { return m_fileName; }
    QString id() const { return m_id; }
    // The text whose digest the identifier is; empty when the file was not found.
    QString idSource() const { return m_idSource; }
    // A fixed identifier in place of the digest (the plug-in's manifest).
    void setId(const QString &id) { m_id = id; }

    LookGroup *group() const { return m_group; }
    void setGroup(LookGroup *group) { m_group = group; }
    QImage thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QImage &image) { m_thumbnail = image; }
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    bool isFavorite() const { return m_favorite; }
    void setFavorite(bool favorite) { m_favorite = favorite; }

  private:
    Look() = default;

    int m_order = -1;
    QString m_fileName;
    QMap<QString, QString> m_names;
    QString m_id;
    QString m_idSource;
    LookGroup *m_group = nullptr;
    QImage m_thumbnail;
    bool m_loading = false;
    bool m_favorite = false;
};

Q_DECLARE_METATYPE(Look *)

// 32 lower-case hexadecimal digits of the MD5 digest of the text's UTF-8 bytes.
QString lookId(const QString &text);

// Reads the "name" children (with "lang") of a "names" element into the map;
// a "name" without "lang" is skipped.
void readLookNames(QXmlStreamReader &reader, QMap<QString, QString> &names);
