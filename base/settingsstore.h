#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSettings;

// The application's settings, read and written so that the file is rewritten
// only when something in it changed: a value already stored is not written
// again, and while a batch is open on a thread every read and write of that
// thread goes through one settings object, whose changes reach the file in one
// write when the outermost batch closes. A window opens a batch while it is
// built: the many switches it restores and records would otherwise rewrite
// (and flush) the file once each.
class SettingsStore
{
  public:
    // Opens a batch on the calling thread for its lifetime; batches nest.
    class Batch
    {
      public:
        Batch();
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
    };

    static QVariant read(const QString &key, const QVariant &fallback = QVariant());
    // Stores `value` under `key` unless the key already holds an equal value.
    static void write(const QString &key, const QVariant &value);
    // Stores each value of `values` the same way.
    static void write(const QList<QPair<QString, QVariant>> &values);

    // A list stored under `key`, each entry the values of `fields` in order.
    static QList<QVariantList> readList(const QString &key, const QStringList &fields);
    // Stores the list unless the same entries are stored already.
    static void writeList(const QString &key, const QStringList &fields, const QList<QVariantList> &entries);
};
