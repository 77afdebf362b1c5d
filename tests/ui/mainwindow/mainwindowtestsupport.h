#pragma once

// What the main-window tests share: a home of their own (settings store, data,
// cache and runtime folders in a temporary folder, set before the application
// object exists), the start-up's environment, and the launch options start-up
// builds.

#include "base/environment.h"
#include "model/presets/uilanguage.h"
#include "resources/presetresources.h"
#include "resources/styleresources.h"
#include "ui/mainwindow/launchoptions.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Points every per-user folder into the temporary folder.
inline void isolateHome(const QString &home)
{
    qputenv("HOME", home.toLocal8Bit());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, folder.toLocal8Bit());
    }
}

// The environment start-up prepares before the window exists.
inline void prepareEnvironment(bool withPresets = true)
{
    registerStyleResources();
    if (withPresets)
        registerPresetResources();
    Environment::setIdentity(QStringLiteral("Korvane"), QStringLiteral("Lumetta Tessaro v3"),
                             QStringLiteral("3.6.1.1299"));
    setPresetUiLanguage(QStringLiteral("en"));
    Environment::setAppNameUtf8("Lumetta Tessaro v3");
    Environment::setPluginPath(QStringLiteral(LUMETTA_PLUGIN_DIR));
    Environment::createDataFolders();
    Environment::setSupportedExtensions(QStringList{QStringLiteral("JPEG"), QStringLiteral("TIF")}
                                        << Environment::rawExtensions()
                                        << QStringList{QStringLiteral("bmp"), QStringLiteral("png")});
}

// The options of an ordinary start (as start-up fills them).
inline LaunchOptions *ordinaryOptions(const QStringList &files = {})
{
    auto *options = new LaunchOptions;
    options->preloadNeighbours = true;
    options->showMenuBar = true;
    options->useStartPreset = true;
    options->faceDetectionAction = true;
    options->exportToApiAction = true;
    options->preloadSizeRatio = 3;
    options->files = files;
    options->startPresetName = QStringLiteral("Aurelle");
    options->hideRawPanel = false;
    return options;
}

// main() for a test object T run in its own home.
#define LUMETTA_MAINWINDOW_TEST_MAIN(T)                                                                      \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        QTemporaryDir home;                                                                                  \
        isolateHome(home.path());                                                                            \
        QApplication app(argc, argv);                                                                        \
        T test;                                                                                              \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
