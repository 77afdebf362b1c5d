#pragma once

#include <QString>

#include <memory>

class QTemporaryFile;

// Writes a file so that the old one stays as it was until the new one is
// complete: the content goes to a uniquely named temporary file in the target's
// own folder, which commit() renames over the target in one step. A file that
// is not committed is removed; one left behind by a killed save is removed by
// a later save into the same folder.
class ReplacingFile
{
  public:
    explicit ReplacingFile(const QString &target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Creates the temporary file (empty, closed) and returns its path, or an
    // empty text with a message when the folder cannot take it or the target
    // is write-protected.
    QString create(QString *error);
    // Gives the file the target's permissions (or the usual ones for a new
    // file) and renames it over the target, unless the target has become
    // write-protected meanwhile.
    bool commit(QString *error);

    // Why a file already at `target` must not be replaced, empty when it may
    // be (or when there is none). A save only renames over a file it could
    // also have written into, as cp would: one this process may not write
    // (access W_OK), and one with no write bit for anyone, which root could
    // write but whose owner made it read-only on purpose, is left alone.
    static QString whyNotReplaceable(const QString &target);

    // Temporary files of ours older than this are left over from a save that
    // was killed; create() removes them from the target's folder.
    static constexpr qint64 kStaleSeconds = 5 * 60;
    // Removes our temporary files in `folder` last written more than
    // `olderThanSeconds` ago; returns how many went.
    static int removeStaleTemporaries(const QString &folder, qint64 olderThanSeconds);

  private:
    QString m_target;
    std::unique_ptr<QTemporaryFile> m_temp;
};
