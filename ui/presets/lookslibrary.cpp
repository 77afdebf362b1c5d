/*
 * Walks a folder tree and turns its directories into groups, from an XML description where there
 * is one and from bare cube files otherwise. load collects the groups, and applyManifest then
 * replaces identifiers in what was collected, so it has to run after load. The groups are handed
 * out as plain pointers and are not deleted here.
 */
#include "ui/presets/lookslibrary.h"

#include "base/environment.h"
#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace
{
const QString kLocalize = QStringLiteral("localize.xml");
}

LookGroupFile *readLookGroupFile(const QString &xmlPath, const QString &baseFolder, const QString &prefix)
{
    auto *record = new LookGroupFile;
    QFile file(xmlPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return record;
    // With base "/data", the file "/data/Output/Film/localize.xml" gives "Output/Film".
    const QString relativePath = QDir(baseFolder).relativeFilePath(QFileInfo(xmlPath).absolutePath());
    QXmlStreamReader reader(&file);
    bool inLooks = false;
    while (reader.readNextStartElement()) {
        // The first "looks" element is entered, not skipped: the next read then returns its
        // children. A "looks" nested inside it is skipped like an unknown element.
        if (reader.name() == QLatin1String("looks") && !inLooks) {
            inLooks = true;
            continue;
        }
        if (reader.name() == QLatin1String("group"))
            record->appendGroup(LookGroup::fromXml(reader, baseFolder, relativePath, prefix));
        else
            reader.skipCurrentElement();
        // A lone root element is the whole document.
        if (!inLooks)
            break;
    }
    return record;
}

bool folderHasCubeFiles(const QString &folder)
{
    const QStringList files = QDir(folder).entryList(QDir::Files);
    for (const QString &file : files) {
        // Case matters here: a folder holding only "A.CUBE" does not count.
        if (QFileInfo(file).suffix() == QLatin1String("cube"))
            return true;
    }
    return false;
}

LooksLibrary::LooksLibrary(const QString &rootFolder)
    : root(rootFolder.isEmpty() ? Environment::looksFolder() : rootFolder)
{
}

LooksLibrary::~LooksLibrary()
{
    // The groups outlive the library; only the records go.
    qDeleteAll(xmlFiles);
}

void LooksLibrary::load(const QString &prefix)
{
    // Cleaning drops a trailing slash, without which fileName() below would be empty.
    const QFileInfo rootInfo(QDir::cleanPath(root));
    if (!rootInfo.isDir())
        return;
    // The base is the root's parent, so relative paths begin with the root's own name. For the
    // root "/data/Output", the folder "/data/Output/Film" becomes "Output/Film", and
    // LookGroup::fromFolder takes the first part off again for the name.
    const QString base = QDir::cleanPath(rootInfo.absolutePath());
    const QString rootName = rootInfo.fileName();
    // An XML file wins even if it yields no groups; cube files beside it then form no folder
    // group.
    auto visit = [&](const QString &folder, const QString &relativePath) {
        const QString xml = folder + QLatin1Char('/') + kLocalize;
        if (QFileInfo::exists(xml))
            xmlFiles.append(readLookGroupFile(xml, base, prefix));
        else if (folderHasCubeFiles(folder))
            folderGroups.append(LookGroup::fromFolder(base, relativePath, prefix));
    };
    const QString rootPath = rootInfo.absoluteFilePath();
    // The iterator returns only what lies below the root, so the root needs its own visit.
    visit(rootPath, rootName);
    QDirIterator it(rootPath, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString folder = it.next();
        visit(folder, rootName + QLatin1Char('/') + QDir(rootPath).relativeFilePath(folder));
    }
}

QList<LookGroup *> LooksLibrary::allGroups() const
{
    QList<LookGroup *> groups;
    for (const LookGroupFile *file : xmlFiles)
        groups += file->groups();
    return groups + folderGroups;
}

QHash<QString, QString> readLutManifest(const QString &manifestPath)
{
    QHash<QString, QString> ids;
    QFile file(manifestPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return ids;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString id = line.section(QLatin1Char(' '), 0, 0);
        // Takes everything after the first space, so names may contain spaces. A name listed twice
        // keeps the later identifier.
        const QString name = line.section(QLatin1Char(' '), 1);
        if (id.size() == 32 && !name.isEmpty())
            ids.insert(name, id.toLower());
    }
    return ids;
}

void LooksLibrary::applyManifest(const QString &manifestPath)
{
    const QHash<QString, QString> ids = readLutManifest(manifestPath);
    if (ids.isEmpty())
        return;
    for (LookGroup *group : allGroups()) {
        for (Look *look : group->looks()) {
            // Looks that the manifest does not list keep the identifier they have.
            const auto it = ids.constFind(look->idSource());
            if (it != ids.constEnd())
                look->setId(it.value());
        }
    }
}
