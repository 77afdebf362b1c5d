/*
 * Gathers the facts that identify the running application and hashes the chosen ones into a name.
 * Starts whose chosen facts agree compute the same name and so find each other. The facts are kept
 * apart from the hashing, so the name depends on its arguments alone.
 */
#include "app/instancename.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace
{

QString loginName()
{
    // sysconf gives -1 when it has no fixed limit; the buffer then gets 16384 bytes.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    // A user without an entry gives 0 with found left null, so both are checked. The name points
    // into buffer and is copied before that goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString();
}

} // namespace

InstanceIdentity InstanceIdentity::current()
{
    InstanceIdentity id;
    id.applicationName = QCoreApplication::applicationName();
    id.organisationName = QCoreApplication::organizationName();
    id.organisationDomain = QCoreApplication::organizationDomain();
    id.applicationVersion = QCoreApplication::applicationVersion();
    id.executablePath = QCoreApplication::applicationFilePath();
    id.userName = loginName();
    if (id.userName.isEmpty())
        id.userName = QStandardPaths::standardLocations(QStandardPaths::HomeLocation).join(QString());
    return id;
}

QString instanceName(const InstanceIdentity &identity, int options)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("SingleApplication");
    hash.addData(identity.applicationName.toUtf8());
    hash.addData(identity.organisationName.toUtf8());
    hash.addData(identity.organisationDomain.toUtf8());
    if (!(options & InstanceIgnoreVersion))
        hash.addData(identity.applicationVersion.toUtf8());
    if (!(options & InstanceIgnorePath))
        hash.addData(identity.executablePath.toLower().toUtf8());
    if (options & InstancePerUser)
        hash.addData(identity.userName.toUtf8());
    return QString::fromLatin1(hash.result().toBase64()).replace(QLatin1Char('/'), QLatin1Char('_'));
}
