/*
 * Decides which icon data may be used. readPresetIconResource checks a path against the icon
 * folder and loads the resource under a byte cap; svgIsSelfContained walks an SVG document and
 * refuses an href that leads outside. On a false result the first of them leaves data empty.
 */
#include "model/presets/preseticonresource.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

QString presetIconResourceFolder()
{
    return QStringLiteral(":/Style/preset_icons/");
}

bool readPresetIconResource(const QString &path, QByteArray &data)
{
    data.clear();
    const QString folder = presetIconResourceFolder();
    const QString clean = QDir::cleanPath(path);
    // The cleaned path is tested too: ":/Style/preset_icons/../x.svg" starts right but cleans to
    // ":/Style/x.svg".
    if (!path.startsWith(folder) || !clean.startsWith(folder) || clean.contains(QLatin1String("/../"))) {
        qWarning().noquote() << "Preset::icon : not an embedded preset icon, showing initials:"
                             << path.left(200);
        return false;
    }
    QFile file(clean);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Preset::icon : no such embedded icon:" << clean;
        return false;
    }
    // One byte over the cap is enough to tell an oversized file without loading the rest.
    data = file.read(kMaxPresetIconBytes + 1);
    if (data.size() > kMaxPresetIconBytes) {
        qWarning().noquote() << "Preset::icon : embedded icon too large:" << clean;
        data.clear();
        return false;
    }
    return true;
}

bool svgIsSelfContained(const QByteArray &svg)
{
    if (svg.size() > kMaxPresetIconBytes)
        return false;
    QXmlStreamReader reader(svg);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        for (const QXmlStreamAttribute &attribute : reader.attributes()) {
            // name() carries no prefix, so xlink:href is checked as well.
            if (attribute.name() != QLatin1String("href"))
                continue;
            const QStringRef value = attribute.value().trimmed();
            if (!value.startsWith(QLatin1Char('#')) &&
                !value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                return false;
        }
    }
    return !reader.hasError();
}
