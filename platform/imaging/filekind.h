#pragma once

#include <QString>

// Tells a photo file from what only has a photo's name: a named pipe, a
// device or a socket would block the reader (or never end), and a folder has
// nothing to read. Such paths are refused before anything opens them.
class FileKind
{
  public:
    // Empty when `path` names a regular file (symbolic links followed);
    // otherwise the sentence for the user.
    static QString refusal(const QString &path);
};
