/*
 * Builds looks from a plain file name or from an XML element and gives both the same kind of
 * identity, the MD5 digest of prefix, relative path and file name. The XML route makes the
 * identifier only after the named file has passed the library check and been found; otherwise it
 * stays empty until setId supplies one. On well-formed input the XML readers consume just the
 * element they stand on, so the caller can go on with the next sibling.
 */
#include "ui/presets/look.h"

#include "model/presets/uilanguage.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace
{

QString lookupName(const QMap<QString, QString> &names, const QString &language)
{
    // Asked for "it" in a map holding just "de" and "fr", all three keys miss and the "de" name
    // comes back, the first in key order.
    for (const QString &key : {language, QStringLiteral("user"), QStringLiteral("en")}) {
        const auto it = names.constFind(key);
        if (it != names.constEnd())
            return it.value();
    }
    return names.isEmpty() ? QString() : names.constBegin().value();
}

// A "filename" of a look file must name a file of the library, never one
// elsewhere: not absolute, no "..", and inside the library once resolved.
bool staysInLibrary(const QString &baseFolder, const QString &relativePath, const QString &name)
{
    // The backslash is tested by hand because Qt does not take it for a separator on every
    // platform.
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('\\')) ||
        name.split(QRegularExpression(QStringLiteral("[/\\\\]"))).contains(QStringLiteral("..")))
        return false;
    // With relativePath "Film/Warm" the root is baseFolder/Film, so a link may lead to another
    // folder under Film but not out of it.
    const QString libraryRoot = baseFolder + QLatin1Char('/') + relativePath.section(QLatin1Char('/'), 0, 0);
    // Canonical paths have links resolved. The slash added in the comparison below keeps a sibling
    // such as "Film2" from passing as "Film".
    const QString root = QFileInfo(libraryRoot).canonicalFilePath();
    const QString file =
        QFileInfo(baseFolder + QLatin1Char('/') + relativePath + QLatin1Char('/') + name).canonicalFilePath();
    // A missing file resolves to nothing; that case is logged as missing.
    return file.isEmpty() || (!root.isEmpty() && file.startsWith(root + QLatin1Char('/')));
}

} // namespace

QString lookId(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

void readLookNames(QXmlStreamReader &reader, QMap<QString, QString> &names)
{
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("name") &&
            reader.attributes().hasAttribute(QStringLiteral("lang"))) {
            const QString lang = reader.attributes().value(QStringLiteral("lang")).toString();
            const QString text = reader.readElementText();
            // A nested element makes readElementText fail; the text is then dropped, and the error
            // also ends the loop. For a repeated language the last name stays.
            if (!reader.hasError())
                names.insert(lang, text);
        } else {
            // Skips the element with its children; otherwise the loop would take its first child
            // for one of its own level.
            reader.skipCurrentElement();
        }
    }
}

Look::Look(const QString &, const QString &relativePath, const QString &fileName, const QString &prefix)
    : m_fileName(fileName)
{
    m_idSource = prefix + relativePath + QLatin1Char('/') + fileName;
    m_id = lookId(m_idSource);
    QString name = fileName;
    name.remove(QStringLiteral(".cube"));
    m_names.insert(QStringLiteral("user"), name);
}

Look *Look::fromXml(QXmlStreamReader &reader, const QString &baseFolder, const QString &relativePath,
                    const QString &prefix)
{
    auto *look = new Look;
    while (reader.readNextStartElement()) {
        const QStringRef element = reader.name();
        if (element == QLatin1String("names")) {
            readLookNames(reader, look->m_names);
        } else if (element == QLatin1String("filename")) {
            const QString text = reader.readElementText();
            look->m_fileName = text;
            // The text has already been read, so the reader can move on. Without a base folder
            // nothing is checked and just the file name is kept.
            if (baseFolder.isEmpty())
                continue;
            const QString path = baseFolder + QLatin1Char('/') + relativePath + QLatin1Char('/') + text;
            if (!staysInLibrary(baseFolder, relativePath, text)) {
                qWarning().noquote() << "Look::fromXml : file name outside the library refused:"
                                     << text.left(200);
            } else if (QFileInfo::exists(path)) {
                look->m_idSource = prefix + relativePath + QLatin1Char('/') + text;
                look->m_id = lookId(look->m_idSource);
            } else {
                qDebug().noquote() << "Cube file not found" << path;
            }
        } else if (element == QLatin1String("order")) {
            // Text that is no integer leaves the order as it was: -1, unless an earlier "order"
            // element set it.
            bool ok = false;
            const int order = reader.readElementText().toInt(&ok);
            if (ok)
                look->m_order = order;
        } else {
            reader.skipCurrentElement();
        }
    }
    // Not null even after a parse error, so the caller has to check the reader, and it takes over
    // the new object.
    return look;
}

QString Look::name(const QString &language) const
{
    // Null and empty differ: an empty language is looked up as a key of its own and, when absent,
    // falls back to "user".
    return lookupName(m_names, language.isNull() ? presetUiLanguage() : language);
}
