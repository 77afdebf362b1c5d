#pragma once

#include "model/presets/preset.h"

#include <QDir>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

// The upload part of a batch job: the photo-lab account, the order and the
// server the saved photos are to go to. This system does not upload; the main
// window hands the record on after a job's photos are saved. The password is
// kept as typed, in memory only: nothing writes it to the settings store or a
// log.
struct JobConfigurationUploadQuorlab {
    QString userName;
    QString password;
    // 0 "REGULAR", 1 "REWORK", 2 "RUSH", 3 "DIY".
    int priority = 0;
    QString reserved;
    QString orderId;
    // Host name of the server.
    QString server;
};
Q_DECLARE_METATYPE(JobConfigurationUploadQuorlab)

// One batch job: which photos, which preset, where the corrected photos go
// and what becomes of the sources. A plain value; copies share the preset.
// A default record writes into "Corrected" beside the sources and leaves the
// sources where they are: whatever forgets to fill it in loses no photo.
struct JobConfiguration {
    enum OutputMode { OutputToFolder = 0, OutputRelative = 1, OutputOverwrite = 2 };
    enum BackupMode { BackupToFolder = 0, BackupRelative = 1, BackupDelete = 2, BackupLeave = 3 };

    QDir sourceFolder{QString()};
    bool includeSubfolders = false;
    QSharedPointer<Preset> presetToApply;
    // OutputMode: into outputFolder keeping the sub-folders below the source
    // folder; into the folder named outputFolder inside the source folder; over
    // the source photos.
    int outputMode = OutputRelative;
    QString outputFolder = QStringLiteral("Corrected");
    // BackupMode: moved into backupFolder (sub-folders kept); moved into the
    // folder named backupFolder inside the source folder; deleted; left alone.
    int backupMode = BackupLeave;
    QString backupFolder;
    // 1: a job handed in from outside; outputs and backups go straight into the
    // chosen folders, without the sub-folders.
    int externalJob = 0;
    QStringList filesToOpen;
    QString completionMarker;
    QString presetGroupName;
    QString presetName;
    bool bUploadQuorlab = false;
    JobConfigurationUploadQuorlab uploadConfiguration;
};
Q_DECLARE_METATYPE(JobConfiguration)

// Registers both records for queued connections and variants.
void registerJobConfigurationTypes();
