#pragma once

#include <QFile>
#include <QString>

#include <cstdio>

#include <sys/stat.h>

// A photo file opened for the C decoders, closed when it goes out of scope.
// Failing to open it is reported with the decoders' common message.
class InputFile
{
  public:
    InputFile(const QString &path, QString *error) : m_file(fopen(QFile::encodeName(path).constData(), "rb"))
    {
        if (!m_file && error)
            *error = QStringLiteral("The file cannot be opened.");
    }
    ~InputFile()
    {
        if (m_file)
            fclose(m_file);
    }
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    FILE *handle() const { return m_file; }
    // The file's size in bytes, or -1 when it cannot be told.
    qint64 size() const
    {
        struct stat info;
        return m_file && fstat(fileno(m_file), &info) == 0 ? qint64(info.st_size) : -1;
    }

  private:
    FILE *m_file;
};
