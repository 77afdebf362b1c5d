#pragma once

#include "platform/imaging/bytechunks.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

// A file opened for the C encoders. finish() flushes it to the disk and reports
// any write error the encoder could not see; a file not finished is just closed.
class OutputFile
{
  public:
    OutputFile(const QString &path, QString *error);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    FILE *handle() const { return m_file; }
    bool finish(QString *error);

    // Replaces the content of `path` with `bytes`: written, flushed to the disk
    // and closed, then its size checked against what was meant to be there.
    static bool writeAll(const QString &path, const QByteArray &bytes, QString *error);
    static bool writeAll(const QString &path, const ByteChunks &bytes, QString *error);

  private:
    FILE *m_file;
};
