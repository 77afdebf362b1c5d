#pragma once

// The environment of a start-up process run from a test or a bench: a home of
// its own (configuration, data, cache and runtime folders inside it, the
// runtime folder private as the single-instance server wants it).

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>

// The caller's environment with the home moved and the variables added.
inline QProcessEnvironment probeEnvironment(const QString &home, const QMap<QString, QString> &variables = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(name), folder);
    }
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        env.insert(it.key(), it.value());
    return env;
}
