/*
 * Makes embedded interface resources available and reads style sheets from them as text.
 */
#include "resources/styleresources.h"

#include <QFile>
#include <QtGlobal>

void registerStyleResources()
{
    Q_INIT_RESOURCE(style);
    Q_INIT_RESOURCE(translations);
    Q_INIT_RESOURCE(fonts);
    Q_INIT_RESOURCE(help);
}

QString readStyleSheet(const QString &resourcePath)
{
    QFile file(resourcePath);
    // An empty sheet looks the same to callers as an unreadable one.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}
