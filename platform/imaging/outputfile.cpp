/*
 * Writes files through stdio and reports failures that appear only when buffered data reaches the
 * disk. Opening empties an existing file at once; the bytes then go through the handle, and
 * finish() must follow for the result to be known. Both writeAll forms share one path, which ends
 * by comparing the size on disk.
 */
#include "platform/imaging/outputfile.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

OutputFile::OutputFile(const QString &path, QString *error)
    : m_file(fopen(QFile::encodeName(path).constData(), "wb"))
{
    if (!m_file && error)
        *error = QStringLiteral("The file cannot be created.");
}

OutputFile::~OutputFile()
{
    if (m_file)
        fclose(m_file);
}

bool OutputFile::finish(QString *error)
{
    if (!m_file)
        return false;
    bool ok = fflush(m_file) == 0 && !ferror(m_file);
    // The earlier result stands last in the condition so that fsync and fclose run even after a
    // failure. fflush has to come first, because fsync does not see data still in the stdio
    // buffer.
    ok = fsync(fileno(m_file)) == 0 && ok;
    ok = fclose(m_file) == 0 && ok;
    // Keeps the destructor from closing the handle again.
    m_file = nullptr;
    if (!ok && error)
        *error = QStringLiteral("The file could not be written completely (is the disk full?).");
    return ok;
}

bool OutputFile::writeAll(const QString &path, const QByteArray &bytes, QString *error)
{
    ByteChunks whole;
    whole.append(bytes);
    return writeAll(path, whole, error);
}

bool OutputFile::writeAll(const QString &path, const ByteChunks &bytes, QString *error)
{
    OutputFile file(path, error);
    if (!file.handle())
        return false;
    const size_t size = bytes.size();
    bool written = true;
    // After a short write the remaining chunks are skipped, but finish() below still runs and
    // closes the file.
    for (const ByteChunks::Chunk &chunk : bytes.chunks)
        written = written && std::fwrite(chunk.data(), 1, chunk.length, file.handle()) == chunk.length;
    if (!file.finish(error) || !written) {
        if (error)
            *error = QStringLiteral("The file could not be written completely (is the disk full?).");
        return false;
    }
    // A file system that accepted the writes but kept less is caught here.
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || size_t(info.st_size) != size) {
        if (error)
            *error = QStringLiteral(
                "The file could not be written completely: the disk kept less than was written.");
        return false;
    }
    return true;
}
