/*
 * Stores a list in reverse under numbered keys and reads it back counting down, so the original
 * order returns.
 */
#include "tasks/settingslist.h"

#include "base/sharedconstants.h"

#include <QSettings>

namespace
{

QString listKey(const QString &name, int index)
{
    return QString::fromLatin1(SharedConstants::kListEntryKeyPattern).arg(name).arg(index);
}

} // namespace

QList<QVariant> readSettingsList(int bound, const QString &name)
{
    QList<QVariant> list;
    for (int i = bound - 1; i >= 0; --i) {
        const QVariant value = QSettings().value(listKey(name, i));
        if (!value.isNull())
            list.append(value);
    }
    return list;
}

void writeSettingsList(int bound, QList<QVariant> list, const QString &name)
{
    const int size = list.size();
    for (int i = 0; i < bound && i < size; ++i) {
        // With bound 2 and the list a, b, c, key 0 gets c, key 1 gets b, and a is not stored.
        const QVariant &entry = list.at(size - 1 - i);
        if (!entry.isNull())
            QSettings().setValue(listKey(name, i), entry);
    }
}
