#pragma once

#include <QString>

#include <memory>

class QTemporaryFile;

// Writes a file so that the old one stays as it was until the new one is
// complete: the content goes to a uniquely named temporary file in the target's
// own folder, which commit() renames over the target in one step. A file that
// is not committed is removed.
class ReplacingFile
{
  public:
    explicit ReplacingFile(const QString &target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Creates the temporary file (empty, closed) and returns its path, or an
    // empty text with a message when the folder cannot take it.
    QString create(QString *error);
    // Gives the file the target's permissions (or the usual ones for a new
    // file) and renames it over the target.
    bool commit(QString *error);

  private:
    QString m_target;
    std::unique_ptr<QTemporaryFile> m_temp;
};
