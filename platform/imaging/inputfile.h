#pragma once

#include <QFile>
#include <QString>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A photo file opened for the C decoders, closed when it goes out of scope.
// Failing to open it is reported with the decoders' common message.
class InputFile
{
  public:
    InputFile(const QString &path, QString *error) : m_file(openRegular(path))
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

    // A descriptor for reading `path`, or -1. Opened without waiting, so a
    // named pipe put in the file's place cannot block the reader: only a
    // regular file is read.
    static int openRegularFile(const QString &path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat info;
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, O_RDONLY) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    // The file's size in bytes, or -1 when it cannot be told.
    qint64 size() const
    {
        struct stat info;
        return m_file && fstat(fileno(m_file), &info) == 0 ? qint64(info.st_size) : -1;
    }

  private:
    static FILE *openRegular(const QString &path)
    {
        const int fd = openRegularFile(path);
        FILE *file = fd < 0 ? nullptr : fdopen(fd, "rb");
        if (!file && fd >= 0)
            ::close(fd);
        return file;
    }

    FILE *m_file;
};
