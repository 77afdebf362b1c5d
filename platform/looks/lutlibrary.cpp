/*
 * Finds LUT files in the built-in and user folders and loads their tables on first demand. A scan
 * turns one side's folders, plus the manifest on the built-in side, into a map from identifier to
 * relative name; a load looks the identifier up there, reads the file and keeps the table for
 * later callers. One mutex guards maps, tables and error list and is not held during file access.
 */
#include "platform/looks/lutlibrary.h"

#include "platform/looks/lutreader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace
{

// Longest path a LUT may live at, in UTF-8 bytes.
constexpr int kMaxPathBytes = 999;

QStringList subFolders(const QString &dir)
{
    return QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList plainFiles(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

bool isCube(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && name.mid(dot).compare(QLatin1String(".cube"), Qt::CaseInsensitive) == 0;
}

// Upper-case digits fail here, so readManifest lowers the identifier first; the map keys then have
// the same form as md5() gives.
bool isHexId(const QByteArray &text)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// A manifest entry must stay inside the library folder.
bool isSafeRelativeName(const QByteArray &name)
{
    // On Windows a backslash separates folders and a colon follows a drive letter, so both are
    // refused along with a leading slash. Splitting then catches empty parts and dots: "a//b.cube"
    // and "a/../b.cube" fail.
    if (name.isEmpty() || name.startsWith('/') || name.contains('\\') || name.contains(':'))
        return false;
    for (const QByteArray &part : name.split('/'))
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    return true;
}

} // namespace

LutLibrary::LutLibrary(const QString &builtinRoot, const QString &userRoot)
{
    m_roots[1] = builtinRoot;
    m_roots[0] = userRoot;
}

QByteArray LutLibrary::md5(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

bool LutLibrary::scanLuts(bool builtin)
{
    const QString root = m_roots[builtin];
    // The built-in library has categories at its root and below "foliage"; the
    // user library below "Input" and "Output". Only ".cube" files one folder
    // below each entry are listed.
    const QStringList entries = builtin ? QStringList{QString(), QStringLiteral("foliage")}
                                        : QStringList{QStringLiteral("Input"), QStringLiteral("Output")};
    QMap<QByteArray, QByteArray> map;
    for (const QString &entry : entries) {
        // The empty entry stands for the root itself. There "foliage" counts as an ordinary
        // category too, so foliage/a.cube is found through the root and foliage/x/a.cube through
        // the second entry.
        const QString base = entry.isEmpty() ? root : root + QLatin1Char('/') + entry;
        for (const QString &d : subFolders(base)) {
            for (const QString &f : plainFiles(base + QLatin1Char('/') + d)) {
                if (!isCube(f))
                    continue;
                const QString rel = entry.isEmpty() ? d + QLatin1Char('/') + f
                                                    : entry + QLatin1Char('/') + d + QLatin1Char('/') + f;
                const QByteArray name = rel.toUtf8();
                map.insert(md5(name), name);
            }
        }
    }
    // Runs after the folder scan so that a manifest line replaces a scanned entry with the same
    // identifier, and before the lock because fail() takes the same non-recursive mutex.
    if (builtin)
        readManifest(map);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_names[builtin] = map;
    return !map.isEmpty();
}

void LutLibrary::readManifest(QMap<QByteArray, QByteArray> &map)
{
    QFile file(m_roots[1] + QLatin1Char('/') + QLatin1String(kManifestName));
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        fail(file.fileName(), file.errorString());
        return;
    }
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int space = line.indexOf(' ');
        // Without a space, left(-1) keeps the whole line as the identifier and the name stays
        // empty, which the check below rejects.
        const QByteArray id = line.left(space).toLower();
        const QByteArray name = space < 0 ? QByteArray() : line.mid(space + 1).trimmed();
        if (!isHexId(id) || !isSafeRelativeName(name)) {
            fail(file.fileName(),
                 QStringLiteral("line %1 is not \"<identifier> <relative name>\"").arg(lineNumber));
            continue;
        }
        // Whether the file exists is not checked here; loadLut reports a missing one when it is
        // first asked for.
        map.insert(id, name);
    }
}

void LutLibrary::fail(const QString &file, const QString &reason)
{
    const QString text = file + QStringLiteral(": ") + reason;
    qWarning("LUT not usable: %s", qPrintable(text));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errors << text;
}

QMap<QByteArray, QByteArray> LutLibrary::names(bool builtin) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_names[builtin];
}

bool LutLibrary::isEmpty(bool builtin) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_names[builtin].isEmpty();
}

QStringList LutLibrary::takeErrors()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList errors;
    errors.swap(m_errors);
    return errors;
}

Lut3DHandle LutLibrary::findLutById(const LutId &id, bool builtin)
{
    return loadLut(guidToHex(id), builtin);
}

Lut3DHandle LutLibrary::loadLut(const QByteArray &idText, bool builtin)
{
    QByteArray name;
    {
        // The lock ends with this block, so a slow file read does not hold up other threads and
        // fail() can lock the mutex again. A rescan leaves loaded tables in place, so a loaded
        // identifier is answered here without consulting the names.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto &entry : m_loaded)
            if (entry.first == idText)
                return entry.second;
        name = m_names[builtin].value(idText);
    }
    if (name.isEmpty())
        return nullptr;
    const QString path = m_roots[builtin] + QLatin1Char('/') + QString::fromUtf8(name);
    if (!QFileInfo::exists(path)) {
        fail(path, QStringLiteral("the file is missing"));
        return nullptr;
    }
    auto lut = std::make_shared<Lut3D>();
    lut->path = path.toUtf8();
    if (lut->path.size() > kMaxPathBytes) {
        fail(path, QStringLiteral("the path is too long"));
        return nullptr;
    }
    // Scanned names end in .cube, but a manifest may name any format the reader takes; the reader
    // compares lower-case extensions.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : path.mid(dot + 1).toLower();
    QString why;
    if (LutReader::readLutFile(*lut, extension, &why) != LutReader::kOk) {
        fail(path, why);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Another thread may have loaded it meanwhile; keep the first so every
    // apply shares one table.
    for (const auto &entry : m_loaded)
        if (entry.first == idText)
            return entry.second;
    // Only a successful load is kept, so a failed one is tried again, and reported again, on the
    // next call.
    m_loaded.emplace_back(idText, lut);
    return lut;
}
