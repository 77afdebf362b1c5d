#pragma once

// A look group made in memory for the look tests: each look is named after
// its entry and identified, as a folder look is, by the digest of
// "<group>/<look>.cube" (no file is needed).

#include "ui/presets/look.h"
#include "ui/presets/lookgroup.h"

#include <QStringList>

inline LookGroup *group(const QString &name, const QStringList &looks)
{
    auto *g = new LookGroup(name);
    for (const QString &look : looks)
        g->addLook(new Look(QString(), name, look + QStringLiteral(".cube"), QString()));
    return g;
}
