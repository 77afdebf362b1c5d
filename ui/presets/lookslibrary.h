#pragma once

#include <QHash>
#include <QList>
#include <QString>

class LookGroup;

// The groups of one "localize.xml".
class LookGroupFile
{
  public:
    QList<LookGroup *> groups() const { return m_groups; }
    void appendGroup(LookGroup *group) { m_groups.append(group); }

  private:
    QList<LookGroup *> m_groups;
};

// Reads a "localize.xml": its looks' files lie beside it, relative to base.
// An unreadable file gives a record without groups; the caller owns it.
LookGroupFile *readLookGroupFile(const QString &xmlPath, const QString &baseFolder, const QString &prefix);

// True when the folder itself holds a file whose suffix is exactly "cube".
bool folderHasCubeFiles(const QString &folder);

// One folder of looks, read once at start-up: every folder below it with a
// "localize.xml" gives that file's groups, every other folder with ".cube"
// files one group of them. The groups outlive the library.
class LooksLibrary
{
  public:
    // An empty root means Environment::looksFolder().
    explicit LooksLibrary(const QString &root = QString());
    ~LooksLibrary();

    // Reads the root and every folder below it.
    void load(const QString &prefix);
    // The groups of every XML file, then every folder group, in reading order.
    QList<LookGroup *> allGroups() const;

    // Gives the looks a manifest lists ("<32 hex digits> <prefix + relative
    // name>" lines) the manifest's identifier, so stored identifiers find them.
    void applyManifest(const QString &manifestPath);

    QString root;
    QList<LookGroupFile *> xmlFiles;
    QList<LookGroup *> folderGroups;
};

// The manifest's lines as relative name -> identifier; empty when unreadable.
QHash<QString, QString> readLutManifest(const QString &manifestPath);
