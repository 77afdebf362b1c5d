#include "ui/presets/presetfolder.h"

#include "base/environment.h"
#include "model/presets/presetgroup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace
{

const QString kSuffix = QStringLiteral(".preset");
// Well under the 255 bytes a file name may have, with room for " 999" and the suffix.
constexpr int kMaxBaseBytes = 200;

QString folderOrDefault(const QString &folder)
{
    return folder.isEmpty() ? Environment::presetsFolder() : folder;
}

QString pathIn(const QString &folder, const QString &fileName)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + fileName : folder + QLatin1Char('/') + fileName;
}

// A file name this code made or listed: one plain entry of the folder.
bool isPlainFileName(const QString &fileName)
{
    return !fileName.isEmpty() && !fileName.contains(QLatin1Char('/')) && fileName != QLatin1String(".") &&
           fileName != QLatin1String("..");
}

// True when fileName is base.preset or "base N.preset": the file still fits the name.
bool fileFitsName(const QString &fileName, const QString &groupName)
{
    const QString wanted = presetFileBaseName(groupName);
    if (fileName == wanted)
        return true;
    const QString stem = wanted.left(wanted.size() - kSuffix.size());
    if (!fileName.startsWith(stem + QLatin1Char(' ')) || !fileName.endsWith(kSuffix))
        return false;
    const QString number = fileName.mid(stem.size() + 1, fileName.size() - stem.size() - 1 - kSuffix.size());
    bool ok = false;
    return number.toInt(&ok) >= 2 && ok && number == QString::number(number.toInt());
}

QString freeFileName(const PresetGroup *group, const QList<PresetGroup *> &all, const QString &folder)
{
    const QString wanted = presetFileBaseName(group->name(QString()));
    const QString stem = wanted.left(wanted.size() - kSuffix.size());
    auto taken = [&](const QString &candidate) {
        for (const PresetGroup *other : all) {
            if (other != group && other->fileName == candidate)
                return true;
        }
        return candidate != group->fileName && QFileInfo::exists(pathIn(folder, candidate));
    };
    if (!taken(wanted))
        return wanted;
    for (int n = 2;; ++n) {
        const QString candidate = stem + QStringLiteral(" %1").arg(n) + kSuffix;
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace

QString sanitizePresetName(const QString &name)
{
    static const QRegularExpression removed(
        QStringLiteral("[\\'\\!\\*\\,\\?\\|\\x{00A1}\\x{00BF}\\<\\>\\\\\\/\\:\\;\\^]"));
    QString result = name.simplified();
    result.remove(removed);
    return result;
}

QString presetFileBaseName(const QString &groupName)
{
    QString base = sanitizePresetName(groupName);
    base.remove(QRegularExpression(QStringLiteral("[\\x{0000}-\\x{001F}\\x{007F}]")));
    // A leading full stop would hide the file from the next start's listing.
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    base = base.trimmed();
    while (base.toUtf8().size() > kMaxBaseBytes)
        base.chop(1);
    if (base.size() > 0 && base.at(base.size() - 1).isHighSurrogate())
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("Presets");
    return base + kSuffix;
}

PresetFolder::PresetFolder(const QString &folderPath) : folder(folderOrDefault(folderPath)) {}

void PresetFolder::load()
{
    files.clear();
    m_problems.clear();
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        QString error;
        PresetFileContents contents = readPresetFile(entry.filePath(), false, true, &error);
        const QList<PresetGroup *> groups = contents.groups();
        const bool damaged = !error.isEmpty();
        const bool whole = !damaged && groups.size() == 1 && contents.presets().isEmpty();
        if (whole) {
            groups.first()->fileName = entry.fileName();
        } else if (!groups.isEmpty()) {
            for (PresetGroup *group : groups)
                group->setReadOnly(true);
            m_problems.append(
                damaged ? QCoreApplication::translate(
                              "PresetFolder", "The preset file “%1” is damaged: %2. The presets read "
                                              "from it are shown read-only and the file is left as it is.")
                              .arg(entry.fileName(), error)
                        : QCoreApplication::translate(
                              "PresetFolder", "The preset file “%1” holds more than one group. Its presets "
                                              "are shown read-only and the file is left as it is.")
                              .arg(entry.fileName()));
        } else if (damaged && entry.suffix() == QLatin1String("preset")) {
            m_problems.append(QCoreApplication::translate(
                                  "PresetFolder", "The preset file “%1” could not be read: %2. It is left "
                                                  "as it is.")
                                  .arg(entry.fileName(), error));
        }
        files.append(contents);
    }
}

QList<PresetGroup *> PresetFolder::groups() const
{
    QList<PresetGroup *> all;
    for (const PresetFileContents &contents : files)
        all += contents.groups();
    return all;
}

bool savePresetGroup(PresetGroup *group, const QList<PresetGroup *> &all, const QString &folderPath,
                     QString *error)
{
    if (!group || group->isReadOnly())
        return false;
    const QString folder = folderOrDefault(folderPath);
    const QString previous = isPlainFileName(group->fileName) ? group->fileName : QString();
    const QString fileName = !previous.isEmpty() && fileFitsName(previous, group->name(QString()))
                                 ? previous
                                 : freeFileName(group, all, folder);
    PresetFileContents contents;
    contents.setGroups({group});
    if (!writePresetFile(contents, pathIn(folder, fileName), error))
        return false;
    group->fileName = fileName;
    if (!previous.isEmpty() && previous != fileName)
        QFile::remove(pathIn(folder, previous));
    return true;
}

bool savePresetGroups(const QList<PresetGroup *> &groups, const QString &folder)
{
    bool result = true;
    for (PresetGroup *group : groups) {
        if (group && !group->isReadOnly() && !savePresetGroup(group, groups, folder))
            result = false;
    }
    return result;
}

bool removePresetGroupFile(PresetGroup *group, const QString &folder)
{
    if (!group || group->isReadOnly() || !isPlainFileName(group->fileName))
        return false;
    const bool removed = QFile::remove(pathIn(folderOrDefault(folder), group->fileName));
    if (removed)
        group->fileName.clear();
    return removed;
}
