#pragma once

#include "model/document/documentplatform.h"
#include "model/document/pushoption.h"
#include "model/document/undoable.h"
#include "model/document/undostate.h"
#include "model/document/vekface.h"
#include "model/document/vekimagestate.h"
#include "model/params/cropsettings.h"
#include "model/params/qvekparams.h"

#include <QImage>
#include <QList>
#include <QSharedPointer>
#include <QSize>
#include <QString>

#include <memory>

class ImageModel;
class Preset;
class QUndoStack;
class QVEKPlatform;
class SFBFacesModel;
class StackManager;
struct UberParams;
struct VEKDetector;
struct VEKRAWParams;

// One open photo: its file, its place among the open files, the platform that
// holds its pixels while it is loaded, the preview images taken from there, its
// geometry and faces, the loading and visibility state the loader and the main
// window drive, and above all its current state (preset, overall strength, RAW
// settings, crop).
//
// Every edit builds a changed copy of the state and hands it to setState with a
// command name and a PushOption: the step is recorded in the photo's own undo
// history, the copy becomes current and requestStateChange says what changed.
// The photo keeps its own copies of the presets and RAW settings it is given,
// and never changes a state once it is current: a preset of a group, the undo
// history and a state a background task is reading stay as they are.
//
// Main thread only.
class VekImage : public Undoable, public UndoState<VekImageState>
{
    Q_OBJECT

  public:
    enum StateProperty {
        RAW = 1,         // RAW settings differ
        UBER = 2,        // uber block, strength or offset differ
        CORRECTIONS = 4, // preset differs
        CROP = 8,        // crop differs
    };
    Q_DECLARE_FLAGS(StateProperties, StateProperty)
    Q_FLAG(StateProperties)

    enum ImageType {
        UncorrectedLowRes = 1,
        UncorrectedFullRes = 2,
        CorrectedLowRes = 4,
        CorrectedFullRes = 8,
    };
    Q_DECLARE_FLAGS(ImageTypes, ImageType)
    Q_FLAG(ImageTypes)

    enum LoadStatus {
        NotLoaded = 0,
        Loaded = 1,             // loaded into a platform
        CorrectionsStarted = 2, // the loader connected the photo and started its corrections
        Unloaded = 3,
        LoadFailed = 4,
    };
    Q_ENUM(LoadStatus)

    enum VisibilityStatus {
        NotOnPage = 1, // initial: not on the shown page
        LoadingForPage = 2,
        PageLoadEnded = 3, // the load for the shown page or the preload ended
    };
    Q_ENUM(VisibilityStatus)

    explicit VekImage(const QString &filePath, QObject *parent = nullptr);
    ~VekImage() override;

    // Records the step (unless opt is PushNoRecord), re-seeds the uber block from
    // layer 0 unless name is "uber", makes the state current and emits
    // requestStateChange with what differs from the previous state.
    void setState(SharedVekImageState state, QString name, PushOption opt) override;

    QString filePath() const { return m_filePath; }
    int index() const { return m_index; }
    // The photo's platform facade, null while the photo is not loaded into one.
    QVEKPlatform *platform() const { return m_platform ? m_platform->facade() : nullptr; }
    DocumentPlatform *documentPlatform() const { return m_platform; }
    QSharedPointer<Preset> preset() const;
    QSharedPointer<UberParams> uberParams() const;
    QSharedPointer<VEKRAWParams> rawParams() const;
    CropSettings cropSettings() const;
    SharedVekImageState state() const { return m_state; }
    QSharedPointer<Preset> latestPersistentPreset() const { return m_latestPersistentPreset; }
    VEKDetector *detector() const { return m_detector; }
    ImageModel *imageModel() const { return m_imageModel; }
    SFBFacesModel *sfbFacesModel() const { return m_sfbFacesModel; }
    QList<VEK_FACE> sfbFaces() const { return m_faces; }
    ImageTypes availableImages() const { return m_availableImages; }
    LoadStatus loadStatus() const { return m_loadStatus; }
    // Why the last load failed, for the user; empty unless the status is LoadFailed.
    QString loadFailure() const { return m_loadStatus == LoadFailed ? m_loadFailure : QString(); }
    int loadPriority() const { return m_loadPriority; }
    VisibilityStatus visibilityStatus() const { return m_visibilityStatus; }
    bool shouldComputeFullRes() const { return m_shouldComputeFullRes; }
    QSize fullResSize() const { return m_fullResSize; }
    QSize lowResSize() const { return m_lowResSize; }
    QUndoStack *undoStack() const;

    // Whether the user changed the photo since it was opened or last saved:
    // its undo history stands elsewhere than where it stood then. What the
    // photo was given without an undo step (the automatic correction, the
    // start or job preset) is no edit: opening the file again gives it back.
    // Undoing every edit makes the photo unedited again.
    bool hasUnsavedEdits() const;
    // Which edit the photo stands at now (every recorded step, undo and redo
    // moves it on), for markSaved once a save of the state current now has
    // been written.
    quint64 editMark() const;
    // A save of the state current at `mark` was written: the photo counts as
    // saved, unless it was edited since (then it still has unsaved edits).
    void markSaved(quint64 mark);

    // The cached copy of that one image when there is one, else the image; a null
    // image for anything but a single ImageType bit.
    QImage image(ImageTypes type) const;

    // A deep copy of the current state, for an edit to change.
    SharedVekImageState cloneState() const;

    // Automatic strength selection's choice when layer 0 has it on and the
    // detection record offers one; else layer 0's strength.
    int effectiveStrength() const;
    // Puts the effective strength into layer 0 of the current preset and, the
    // first time after a new detection record or state, into the uber block,
    // records no step and emits nothing. Done on a new current state, so no
    // shared object is touched.
    void storeEffectiveStrength();

  public slots:
    void setCorrectionParams(VEKParams params, QString cmdId, PushOption opt = PushRecord);
    void setCorrectionParamsGF(QVEKParams paramsStack, QString id, PushOption opt = PushRecord);
    void setCorrectionParamsRaw(QSharedPointer<VEKRAWParams> params);
    void setCropSettings(CropSettings settings, PushOption opt = PushRecord);
    void setPreset(QSharedPointer<Preset> preset, QString cmdId, PushOption opt = PushRecord);
    void setUberValue(int value, PushOption opt = PushRecord, bool reset = false);

    void setIndex(int index);
    void setPlatform(DocumentPlatform *platform) { m_platform = platform; }
    void setImages(VekImage::ImageTypes changedImages);
    void setImageSizes(QSize fullRes, QSize lowRes);
    void setLoadStatus(VekImage::LoadStatus status);
    // Records the reason and sets the status LoadFailed.
    void setLoadFailed(const QString &reason);
    void setDetector(VEKDetector *detector);
    void setImageModel(ImageModel *model);
    void setSFBFacesModel(SFBFacesModel *model);
    void setShouldComputeFullRes(bool shouldCompute);
    void setAvailableImages(VekImage::ImageTypes availableImages);
    void setVisibilityStatus(VekImage::VisibilityStatus status);
    void cacheImages();
    void deleteCachedImages(VekImage::ImageTypes imageTypes);
    void setSFBFaces(QList<VEK_FACE> sfbFaces);
    bool createAndCacheThumbnail();
    void setLoadPriority(int iLoadPriority) { m_loadPriority = iLoadPriority; }

  signals:
    void requestIndexChange(int newIndex);
    void requestStateChange(SharedVekImageState state, VekImage::StateProperties props);
    void requestLatestPersistentPresetChange(QSharedPointer<Preset> preset);
    void requestImageChange(VekImage::ImageTypes changes);
    void requestLoadStatusChange(VekImage::LoadStatus status);
    void requestImageModelChange(ImageModel *model);
    void requestSFBFacesModelChange(SFBFacesModel *model);
    void requestShouldComputeFullResChange(bool shouldCompute);
    void requestAvailableImagesChange(VekImage::ImageTypes availableImages);
    void requestVisibilityStatusChange(VekImage::VisibilityStatus status);
    void requestSfbFacesChange(QList<VEK_FACE> faces);
    void requestImageSizeChange();
    void showMask();
    void hideMask();
    void requestThumbChanged(QString filepath);

  private:
    // Stores the value and emits the signal with it, only when it changed.
    template <typename T> void assignAndAnnounce(T &member, T value, void (VekImage::*signal)(T))
    {
        if (member == value)
            return;
        member = value;
        emit(this->*signal)(value);
    }

    static constexpr int kImageSlots = 4;
    static int slotOf(ImageType type);

    QString m_filePath;
    int m_index = -1;
    QSharedPointer<Preset> m_latestPersistentPreset;
    DocumentPlatform *m_platform = nullptr;
    QSize m_fullResSize;
    QSize m_lowResSize;
    LoadStatus m_loadStatus = NotLoaded;
    QString m_loadFailure;
    QImage m_images[kImageSlots];
    VEKDetector *m_detector = nullptr;
    ImageModel *m_imageModel = nullptr;
    SFBFacesModel *m_sfbFacesModel = nullptr;
    ImageTypes m_availableImages;
    VisibilityStatus m_visibilityStatus = NotOnPage;
    int m_loadPriority = 0;
    StackManager *m_stackManager;
    SharedVekImageState m_state;
    QList<VEK_FACE> m_faces;
    bool m_strengthSeeded = false;
    quint64 m_editSerial = 0; // see editMark
    bool m_shouldComputeFullRes = false;
    std::unique_ptr<QImage> m_cachedImages[kImageSlots];
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VekImage::StateProperties)
Q_DECLARE_OPERATORS_FOR_FLAGS(VekImage::ImageTypes)

using SharedVekImage = QSharedPointer<VekImage>;
Q_DECLARE_METATYPE(SharedVekImage)
