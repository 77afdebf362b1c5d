#ifndef LUMETTA_TESTS_PLUGINS_PLUGINLIBRARY_H
#define LUMETTA_TESTS_PLUGINS_PLUGINLIBRARY_H

// Loads a plug-in exactly as the application does: from the plug-in folder by
// its base name, functions resolved by their exported names.

#include <QLibrary>
#include <QString>

namespace lumetta::test
{

class PluginLibrary
{
  public:
    explicit PluginLibrary(const char *baseName)
        : m_library(QString::fromUtf8(LUMETTA_PLUGIN_DIR) + QLatin1Char('/') + QString::fromLatin1(baseName))
    {
        m_library.load();
    }

    bool isLoaded() const { return m_library.isLoaded(); }
    QString errorString() const { return m_library.errorString(); }

    template <typename Fn> Fn resolve(const char *name)
    {
        return reinterpret_cast<Fn>(m_library.resolve(name));
    }

  private:
    QLibrary m_library;
};

} // namespace lumetta::test

#endif
