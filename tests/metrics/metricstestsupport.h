#pragma once

// Fixtures the usage-metrics tests share: a look into the store with plain
// SQLite, standard error captured into a string, and simulated full disks and
// read-only folders.

#include "base/environment.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace metricstest
{

// A connection of the test's own to a store file, for looking and preparing.
class RawStore
{
  public:
    explicit RawStore(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~RawStore() { sqlite3_close(db_); }
    RawStore(const RawStore &) = delete;
    RawStore &operator=(const RawStore &) = delete;

    // First column of every row of a query, as text.
    QStringList column(const char *sql) const
    {
        QStringList values;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return {QStringLiteral("<prepare failed: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db_)))};
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char *text = sqlite3_column_text(stmt, 0);
            values << (text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString());
        }
        sqlite3_finalize(stmt);
        return values;
    }

    int count(const char *sql = "SELECT COUNT(*) FROM metrics;") const
    {
        const QStringList values = column(sql);
        return values.isEmpty() ? -1 : values.first().toInt();
    }

    // Adds rows as an earlier run would have left them.
    void insertEvents(const std::string &session, int rows, const std::string &eventdata = "{}")
    {
        exec("BEGIN;");
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO metrics (session_id, eventdata) VALUES (?,?);", -1, &stmt,
                           nullptr);
        for (int i = 0; i < rows; ++i) {
            sqlite3_reset(stmt);
            sqlite3_bind_text(stmt, 1, session.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, eventdata.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(stmt);
        }
        sqlite3_finalize(stmt);
        exec("COMMIT;");
    }

    void exec(const char *sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  private:
    sqlite3 *db_ = nullptr;
};

// Everything written to standard error (file descriptor 2) while it lives.
// The diagnostic lines it reads are written only with LUMETTA_DEBUG set, so it
// sets it while it lives unless told to leave the lines off.
class StderrCapture
{
  public:
    explicit StderrCapture(bool debugLines = true)
    {
        if (debugLines)
            qputenv(Environment::kDebugVariable, "1");
        else
            qunsetenv(Environment::kDebugVariable);
        std::fflush(stderr);
        saved_ = ::dup(2);
        file_ = std::tmpfile();
        ::dup2(::fileno(file_), 2);
    }
    ~StderrCapture() { text(); }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Restores standard error and returns what was written to it.
    QString text()
    {
        if (file_) {
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            QFile in;
            std::rewind(file_);
            in.open(file_, QIODevice::ReadOnly);
            captured_ = QString::fromUtf8(in.readAll());
            in.close();
            std::fclose(file_);
            file_ = nullptr;
            qunsetenv(Environment::kDebugVariable);
        }
        return captured_;
    }

  private:
    int saved_ = -1;
    std::FILE *file_ = nullptr;
    QString captured_;
};

// A disk that is full beyond the first few bytes of any file this process writes.
class FullDisk
{
  public:
    explicit FullDisk(rlim_t bytes = 64)
    {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN); // writes fail with EFBIG instead
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

// A folder nobody may write into. Root ignores permission bits, so for root
// this thread's file-system identity becomes "nobody" while it lives; the
// folder's parent must then be searchable by others (see openUp).
class ReadOnlyFolder
{
  public:
    explicit ReadOnlyFolder(const QString &folder) : path_(folder.toStdString())
    {
        ::chmod(path_.c_str(), 0555);
        if (::geteuid() == 0) {
            ::setfsuid(65534);
            ::setfsgid(65534);
            asNobody_ = true;
        }
    }
    ~ReadOnlyFolder()
    {
        if (asNobody_) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
        ::chmod(path_.c_str(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // Makes a private temporary folder searchable and readable by others.
    static void openUp(const QString &folder) { ::chmod(folder.toUtf8().constData(), 0755); }

  private:
    std::string path_;
    bool asNobody_ = false;
};

} // namespace metricstest
