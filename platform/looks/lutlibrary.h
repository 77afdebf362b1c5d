#pragma once

#include "model/params/lutid.h"
#include "platform/looks/lut3d.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

using Lut3DHandle = std::shared_ptr<const Lut3D>;

// The two LUT libraries of a platform object: the built-in LUTs below the plug-in
// folder's "lut" folder and the user's LUTs below the looks folder ("Input" and
// "Output"). A LUT is named by the MD5 digest of its relative file name; loaded
// LUTs are kept for the life of the library and shared by every apply.
//
// The built-in folder may hold "manifest.txt": lines of "<32 hex digits> <relative
// name>" that give a LUT a fixed identifier other than its name's digest, so that
// corrections stored with those identifiers find our files.
//
// Thread-safe: scans, look-ups and loads may come from any thread.
class LutLibrary
{
  public:
    static constexpr const char *kManifestName = "manifest.txt";

    LutLibrary(const QString &builtinRoot, const QString &userRoot);

    // Rebuilds the built-in or the user name map; true when at least one LUT is named.
    bool scanLuts(bool builtin);

    Lut3DHandle findLutById(const LutId &id, bool builtin);
    Lut3DHandle loadLut(const QByteArray &idText, bool builtin);

    // Identifier text -> relative name (UTF-8).
    QMap<QByteArray, QByteArray> names(bool builtin) const;
    bool isEmpty(bool builtin) const;

    // What went wrong with LUTs that could not be read since the last call, one
    // line each ("<file>: <reason>"); the apply reports these.
    QStringList takeErrors();

    // 32 lower-case hexadecimal digits of the MD5 digest of the bytes.
    static QByteArray md5(const QByteArray &text);

  private:
    void readManifest(QMap<QByteArray, QByteArray> &map);
    void fail(const QString &file, const QString &reason);

    QString m_roots[2]; // [0] user, [1] built-in
    QMap<QByteArray, QByteArray> m_names[2];
    std::vector<std::pair<QByteArray, Lut3DHandle>> m_loaded;
    QStringList m_errors;
    mutable std::mutex m_mutex;
};
