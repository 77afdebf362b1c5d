#pragma once

#include <QString>

// What makes two processes "the same application" for single-instance start-up.
struct InstanceIdentity {
    QString applicationName;
    QString organisationName;
    QString organisationDomain;
    QString applicationVersion;
    QString executablePath;
    QString userName; // empty when the system could not say; see current()

    // The running application's identity as Qt knows it at this moment, and the
    // current user's login name (or, when that cannot be asked, the home
    // locations joined without separator).
    static InstanceIdentity current();
};

// Options that shape the name (the bits of SingleApplication::Option).
enum InstanceNameOption {
    InstancePerUser = 1,
    InstanceIgnoreVersion = 8,
    InstanceIgnorePath = 16,
};

// The name of the shared block and the local server: the Base64 text of a
// SHA-256 digest over "SingleApplication", the application name, organisation
// and domain, the version (unless InstanceIgnoreVersion), the executable path in
// lower case (unless InstanceIgnorePath) and, with InstancePerUser, the user;
// every "/" of the Base64 text becomes "_" so the name is a file name.
// Always 44 characters.
QString instanceName(const InstanceIdentity &identity, int options);
