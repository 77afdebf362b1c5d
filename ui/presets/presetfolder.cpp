#include "ui/presets/presetfolder.h"

#include "base/environment.h"
#include "model/presets/presetdocument.h"
#include "model/presets/presetgroup.h"
#include "ui/presets/presetgroupmerge.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

namespace
{

const QString kSuffix = QStringLiteral(".preset");
// Well under the 255 bytes a file name may have, with room for " 999" and the suffix.
constexpr int kMaxBaseBytes = 200;

// A user's preset file holds a group of tens, at most a few hundred presets.
// A file far beyond that is no collection anyone keeps by hand (a runaway
// writer, a file put there by mistake), and the window builds a tile and a
// button for every preset (some 100 KB and half a millisecond each): such a
// file is refused whole, never read past its size or shown, rather than
// freezing every start for a minute and taking gigabytes.
constexpr qint64 kMaxPresetFileBytes = 32 * 1024 * 1024;
constexpr int kMaxPresetsPerFile = 5000;
// Saves of two windows into the one folder take turns.
const QString kLockName = QStringLiteral(".presets.lock");
constexpr int kLockWaitMs = 5000;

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

QString tooLarge(const QString &fileName, qint64 size)
{
    return QCoreApplication::translate(
               "PresetFolder", "The preset file “%1” holds %2 MB, more than the %3 MB a preset file may "
                               "hold; it was not read and is left as it is.")
        .arg(fileName)
        .arg((size + 1024 * 1024 - 1) / (1024 * 1024))
        .arg(kMaxPresetFileBytes / (1024 * 1024));
}

// The file's bytes as the reader gets them; false (with a sentence) when it
// cannot be read or is refused for its size.
bool readPresetFileBytes(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QCoreApplication::translate("PresetFile", "The file could not be opened: %1")
                     .arg(file.errorString());
        return false;
    }
    if (file.size() > kMaxPresetFileBytes) {
        *error = tooLarge(QFileInfo(path).fileName(), file.size());
        return false;
    }
    *bytes = file.readAll();
    return true;
}

// The group's file is now what bytes hold, its members' sources among them.
void rememberFile(PresetGroup *group, const QByteArray &bytes)
{
    group->fileDigest = presetElementDigest(bytes);
    group->fileMembers = presetMemberDigests(*group);
}

qint32 nextFreeUid(const QList<PresetGroup *> &all)
{
    qint32 highest = 0;
    for (const PresetGroup *group : all) {
        for (const QSharedPointer<Preset> &preset : group->presets())
            highest = qMax(highest, preset->uid);
    }
    return highest + 1;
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

// Another writer (a second window) changed the group's file since this
// instance read or wrote it: its version is merged into the group. A version
// that does not read whole as one group is left as it is, and the group loses
// its file so it is saved to a new one. Returns a sentence for the user, empty
// when the file was as this instance left it.
QString mergeOtherWriter(PresetGroup *group, const QList<PresetGroup *> &all, const QString &path)
{
    QByteArray bytes;
    QString error;
    if (!QFileInfo::exists(path) ||
        (readPresetFileBytes(path, &bytes, &error) && presetElementDigest(bytes) == group->fileDigest))
        return QString();
    PresetDocument document;
    if (error.isEmpty())
        document = readPresetBytes(bytes, false, true, &error);
    QString sentence;
    if (error.isEmpty() && document.groups.size() == 1 && document.presets.isEmpty() &&
        !document.unknownElements) {
        const PresetGroupMerge merge =
            mergePresetGroup(*group, *document.groups.first(), group->fileMembers, nextFreeUid(all));
        sentence = merge.describe(group->name(QString()));
        qInfo().noquote() << "Preset file" << path << "changed by another writer;" << sentence;
    } else {
        const QString fileName = QFileInfo(path).fileName();
        group->fileName.clear();
        sentence = QCoreApplication::translate("PresetFolder",
                                               "The preset file “%1” was changed by another program in a way "
                                               "this window cannot merge; it is left as it is, and the group "
                                               "“%2” is saved to a file of its own.")
                       .arg(fileName, group->name(QString()));
        qWarning().noquote() << sentence << error;
    }
    qDeleteAll(document.groups);
    return sentence;
}

// What the save wrote is now each member's source, and the file as this
// instance knows it.
void adoptWritten(PresetGroup *group, const PresetFileWrite &written)
{
    const QList<QSharedPointer<Preset>> members = group->presets();
    for (int i = 0; i < members.size() && i < written.spans.size(); ++i) {
        const QPair<qint64, qint64> span = written.spans.at(i);
        const QByteArray element = written.bytes.mid(int(span.first), int(span.second - span.first));
        Preset &preset = *members.at(i);
        if (element == preset.source)
            continue;
        preset.source = element;
        preset.sourceIcons = true;
        // Written in this version's full form, which says version 3.
        if (preset.version != 2)
            preset.version = 3;
    }
    rememberFile(group, written.bytes);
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
        QByteArray bytes;
        if (entry.isFile() && entry.size() > kMaxPresetFileBytes) {
            m_problems.append(tooLarge(entry.fileName(), entry.size()));
            files.append(PresetFileContents());
            continue;
        }
        PresetDocument document;
        if (readPresetFileBytes(entry.filePath(), &bytes, &error))
            document = readPresetBytes(bytes, false, true, &error);
        PresetFileContents contents = presetFileContents(document);
        if (contents.presetCount() > kMaxPresetsPerFile) {
            m_problems.append(QCoreApplication::translate(
                                  "PresetFolder", "The preset file “%1” holds %2 presets, more than the %3 "
                                                  "a preset file may hold; it was not taken and is left as "
                                                  "it is.")
                                  .arg(entry.fileName())
                                  .arg(contents.presetCount())
                                  .arg(kMaxPresetsPerFile));
            contents.deleteGroups();
            files.append(PresetFileContents());
            continue;
        }
        const QList<PresetGroup *> groups = contents.groups();
        const bool damaged = !error.isEmpty();
        const bool whole =
            !damaged && groups.size() == 1 && contents.presets().isEmpty() && !document.unknownElements;
        if (whole) {
            groups.first()->fileName = entry.fileName();
            rememberFile(groups.first(), bytes);
        } else if (!groups.isEmpty()) {
            for (PresetGroup *group : groups)
                group->setReadOnly(true);
            m_problems.append(
                damaged ? QCoreApplication::translate(
                              "PresetFolder", "The preset file “%1” is damaged: %2. The presets read "
                                              "from it are shown read-only and the file is left as it is.")
                              .arg(entry.fileName(), error)
                        : QCoreApplication::translate(
                              "PresetFolder",
                              "The preset file “%1” holds more than one group, or something "
                              "beside its group. Its presets are shown read-only and the file is left as "
                              "it is.")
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
                     QString *error, QString *notice)
{
    if (!group || group->isReadOnly())
        return false;
    const QString folder = folderOrDefault(folderPath);
    QLockFile lock(pathIn(folder, kLockName));
    // A folder that takes no lock file takes no preset file either: the write
    // below names the reason.
    if (!lock.tryLock(kLockWaitMs) && lock.error() == QLockFile::LockFailedError) {
        if (error)
            *error = QCoreApplication::translate(
                "PresetFolder", "another Lumetta window has been saving presets for too long");
        return false;
    }
    QString previous = isPlainFileName(group->fileName) ? group->fileName : QString();
    if (!previous.isEmpty()) {
        const QString merged = mergeOtherWriter(group, all, pathIn(folder, previous));
        if (notice)
            *notice = merged;
        if (group->fileName.isEmpty())
            previous.clear(); // that file is left as it is
    }
    const QString fileName = !previous.isEmpty() && fileFitsName(previous, group->name(QString()))
                                 ? previous
                                 : freeFileName(group, all, folder);
    PresetFileContents contents;
    contents.setGroups({group});
    PresetFileWrite written;
    if (!writePresetFile(contents, pathIn(folder, fileName), error, &written))
        return false;
    group->fileName = fileName;
    adoptWritten(group, written);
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
