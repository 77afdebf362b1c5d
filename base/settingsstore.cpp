/*
 * Each access goes through withSettings(), which picks the QSettings object the thread's open
 * batch holds or makes one for that single call. Writers compare with what is stored before they
 * change it. The batch state is thread-local, so a Batch must be destroyed on the thread that made
 * it.
 */
#include "base/settingsstore.h"

#include <QSettings>

#include <memory>

namespace
{

// The open batch of this thread: its settings object and how deeply it nests.
struct ThreadBatch {
    std::unique_ptr<QSettings> settings;
    int depth = 0;
};

thread_local ThreadBatch t_batch;

// Runs `use` with this thread's batch object, or a settings object of its own
// when no batch is open (making one writes what others left pending).
template <typename Use> auto withSettings(Use use)
{
    if (t_batch.settings)
        return use(*t_batch.settings);
    QSettings settings;
    return use(settings);
}

QList<QVariantList> readListFrom(QSettings &settings, const QString &key, const QStringList &fields)
{
    QList<QVariantList> entries;
    const int count = settings.beginReadArray(key);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        QVariantList entry;
        for (const QString &field : fields)
            entry << settings.value(field);
        entries << entry;
    }
    // Leaves the array's group again; a batch's object is shared, so later keys would otherwise
    // land under this list.
    settings.endArray();
    return entries;
}

void writeIfChanged(QSettings &settings, const QString &key, const QVariant &value)
{
    // contains() is needed because a missing key reads as an invalid QVariant, which would equal
    // an invalid `value` and leave it unstored.
    if (settings.contains(key) && settings.value(key) == value)
        return;
    settings.setValue(key, value);
}

} // namespace

SettingsStore::Batch::Batch()
{
    // Nested batches only raise the count: at depth 1 a second batch makes it 2, its end brings it
    // back to 1, and the object survives until 0.
    if (t_batch.depth++ == 0)
        t_batch.settings = std::make_unique<QSettings>();
}

SettingsStore::Batch::~Batch()
{
    // The object writes its changes, if any, as it goes.
    if (--t_batch.depth == 0)
        t_batch.settings.reset();
}

QVariant SettingsStore::read(const QString &key, const QVariant &fallback)
{
    return withSettings([&](QSettings &settings) { return settings.value(key, fallback); });
}

void SettingsStore::write(const QString &key, const QVariant &value)
{
    write(QList<QPair<QString, QVariant>>{{key, value}});
}

void SettingsStore::write(const QList<QPair<QString, QVariant>> &values)
{
    withSettings([&](QSettings &settings) {
        for (const auto &entry : values)
            writeIfChanged(settings, entry.first, entry.second);
    });
}

QList<QVariantList> SettingsStore::readList(const QString &key, const QStringList &fields)
{
    return withSettings([&](QSettings &settings) { return readListFrom(settings, key, fields); });
}

void SettingsStore::writeList(const QString &key, const QStringList &fields,
                              const QList<QVariantList> &entries)
{
    withSettings([&](QSettings &settings) {
        // A missing list and a stored empty one both read as no entries; the group check tells
        // them apart, so an empty list is still recorded the first time.
        if (settings.childGroups().contains(key) && readListFrom(settings, key, fields) == entries)
            return;
        // Clears the old entries first, or a list shrinking from five to three would leave the
        // fields of the last two behind.
        settings.remove(key);
        settings.beginWriteArray(key, entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            settings.setArrayIndex(i);
            for (int f = 0; f < fields.size() && f < entries[i].size(); ++f)
                settings.setValue(fields[f], entries[i][f]);
        }
        settings.endArray();
    });
}
