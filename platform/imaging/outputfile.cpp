#include "platform/imaging/outputfile.h"

#include <QFile>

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
    ok = fsync(fileno(m_file)) == 0 && ok;
    ok = fclose(m_file) == 0 && ok;
    m_file = nullptr;
    if (!ok && error)
        *error = QStringLiteral("The file could not be written completely (is the disk full?).");
    return ok;
}
