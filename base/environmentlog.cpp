#include "base/environment.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace
{
// A log past this size is deleted at the next start, never truncated while running.
constexpr qint64 kMaxLogBytes = 1000000;

const char *levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "Debug";
    case QtWarningMsg:
        return "Warning";
    case QtCriticalMsg:
        return "Critical";
    case QtFatalMsg:
        return "Fatal";
    case QtInfoMsg:
        return "Info";
    }
    return nullptr;
}

// Release builds carry no source position in their messages.
const char *orUnknown(const char *text)
{
    return text ? text : "unknown";
}
} // namespace

void Environment::installLogHandler()
{
    const QFileInfo log(logFilePath());
    if (log.exists() && log.size() > kMaxLogBytes)
        QFile::remove(log.absoluteFilePath());
    qInstallMessageHandler(messageHandler);
}

// Opens, writes and closes the file for every line, with the C library rather
// than QFile so that nothing in here can itself log; any thread may call it.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const char *level = levelWord(type);
    if (!level)
        return;
    const QByteArray path = QFile::encodeName(QDir::toNativeSeparators(Environment::logFilePath()));
    std::FILE *file = std::fopen(path.constData(), "a");
    if (!file)
        return;
    const QByteArray time = QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1();
    const QByteArray text = message.toLocal8Bit();
    std::fprintf(file, "%s %s: %s (%s:%u, %s)\n", time.constData(), level, text.constData(),
                 orUnknown(context.file), static_cast<unsigned>(context.line), orUnknown(context.function));
    if (type == QtFatalMsg) {
        std::fflush(file);
        std::abort();
    }
    std::fclose(file);
}
