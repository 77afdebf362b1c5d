#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Short lists such as recently used folders, kept in the per-user settings as
// numbered keys "<name>-<index>": index 0 holds the list's last entry, index 1
// the one before it, and so on, at most `bound` of them.

// The stored entries, oldest first; missing or null keys are skipped.
QList<QVariant> readSettingsList(int bound, const QString &name);

// Stores the last `bound` entries of the list. Only the keys written are
// touched: an empty list changes nothing, a null entry leaves its key as it
// was, and keys beyond the entries written keep their earlier values.
void writeSettingsList(int bound, QList<QVariant> list, const QString &name);
