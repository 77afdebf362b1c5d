/*
 * Holds one photo's editable state and turns edits into undo steps. The edit setters return early
 * when nothing would change; otherwise they alter a clone and hand it to setState, which announces
 * the command, makes the new state current and reports the differences. The uber block keeps the
 * base parameters that setUberValue scales, so other edits re-seed it while slider steps leave it
 * alone. storeEffectiveStrength is the exception that swaps the state without a step or signal. A
 * serial beside the undo stack lets markSaved tell whether a finished save is still up to date.
 */
#include "model/document/vekimage.h"

#include "model/document/basecommand.h"
#include "model/document/imagemodel.h"
#include "model/document/sfbfacesmodel.h"
#include "model/document/stackmanager.h"
#include "model/document/vekdetector.h"
#include "model/params/vekrawparams.h"
#include "model/presets/preset.h"
#include "model/presets/presetgroup.h"

#include <QUndoStack>

namespace
{

const QString kUberCommand = QStringLiteral("uber");
const QString kRawCommand = QStringLiteral("RAWParams");
const QString kCropCommand = QStringLiteral("crop");

bool rawDiffers(const QSharedPointer<VEKRAWParams> &a, const QSharedPointer<VEKRAWParams> &b)
{
    if (!a || !b)
        return a != b;
    return rawParamsDiffer(*a, *b);
}

bool uberDiffers(const QSharedPointer<UberParams> &a, const QSharedPointer<UberParams> &b)
{
    if (a == b)
        return false;
    if (!a || !b)
        return true;
    return !paramsEqual(a->params, b->params) || a->uber != b->uber || a->uberOffset != b->uberOffset;
}

// A preset of a group that the photo holds unmodified is "the same" as that
// group's preset when their content is equal, so choosing it again records nothing.
bool holdsUnmodified(const Preset &held, const QSharedPointer<Preset> &given)
{
    return held.hasGroup() && given->hasGroup() && held.group == given->group && presetsEqual(held, *given);
}

} // namespace

VekImage::VekImage(const QString &filePath, QObject *parent)
    : Undoable(parent), m_filePath(filePath), m_stackManager(new StackManager(this)),
      m_state(SharedVekImageState::create())
{
    // Registered so that signals carrying these types can cross queued connections, which look a
    // type up by name.
    qRegisterMetaType<SharedVekImageState>("SharedVekImageState");
    qRegisterMetaType<QSharedPointer<Preset>>("QSharedPointer<Preset>");
    qRegisterMetaType<VEK_FACE>("VEK_FACE");
    qRegisterMetaType<QList<VEK_FACE>>("QList<VEK_FACE>");
    qRegisterMetaType<PushOption>("PushOption");
    qRegisterMetaType<VekImage::StateProperties>("VekImage::StateProperties");
    qRegisterMetaType<VekImage::ImageTypes>("VekImage::ImageTypes");
    qRegisterMetaType<VekImage::LoadStatus>("VekImage::LoadStatus");
    qRegisterMetaType<VekImage::VisibilityStatus>("VekImage::VisibilityStatus");
    qRegisterMetaType<SFBFacesModel *>("SFBFacesModel*");
    qRegisterMetaType<ImageModel *>("ImageModel*");
    setDefaultRawParams(*m_state->rawParams);
    // Undo and redo move the history: a save taken before no longer matches.
    connect(undoStack(), &QUndoStack::indexChanged, this, [this] { ++m_editSerial; });
}

VekImage::~VekImage() = default;

QSharedPointer<Preset> VekImage::preset() const
{
    return m_state->preset;
}

QSharedPointer<UberParams> VekImage::uberParams() const
{
    return m_state->uberParams;
}

QSharedPointer<VEKRAWParams> VekImage::rawParams() const
{
    return m_state->rawParams;
}

CropSettings VekImage::cropSettings() const
{
    return m_state->crop;
}

QUndoStack *VekImage::undoStack() const
{
    return m_stackManager->undoStack();
}

bool VekImage::hasUnsavedEdits() const
{
    return !undoStack()->isClean();
}

quint64 VekImage::editMark() const
{
    return m_editSerial;
}

void VekImage::markSaved(quint64 mark)
{
    // A save begun at mark 7 cleans the history only while the serial is still 7; an edit during
    // the save moves it on, and the photo stays unsaved.
    if (m_editSerial == mark)
        undoStack()->setClean();
}

SharedVekImageState VekImage::cloneState() const
{
    return SharedVekImageState::create(*m_state);
}

void VekImage::setState(SharedVekImageState state, QString name, PushOption opt)
{
    if (opt != PushNoRecord)
        ++m_editSerial; // also a step merged into the last one, which leaves the index
    // Must go out while m_state is still the old state, because the command takes both. It is
    // announced for PushNoRecord too, and the stack manager then deletes it.
    emit stateChanged(new BaseCommand<VekImageState>(this, state, m_state, name, opt), opt);

    SharedVekImageState current = state;
    if (name != kUberCommand) {
        // The strength slider scales from the parameters now current. The seed goes
        // into a state of its own: the recorded one may be read by a task.
        current = state->sharingWithOwnUber();
        // An overall strength of 120 gives an offset of 20, and 100 gives 0.
        current->uberParams->uberOffset = current->uberParams->uber - 100;
        current->uberParams->params = *current->preset->layerParams(0);
        m_strengthSeeded = false;
    }

    const SharedVekImageState previous = m_state;
    m_state = current;

    StateProperties props;
    if (uberDiffers(current->uberParams, previous->uberParams))
        props |= UBER;
    if (rawDiffers(current->rawParams, previous->rawParams))
        props |= RAW;
    if (presetDiffers(*current->preset, *previous->preset))
        props |= CORRECTIONS;
    if (current->crop != previous->crop)
        props |= CROP;
    // Sent even when props is empty, so listeners must cope with a replacement that differs in
    // nothing.
    emit requestStateChange(current, props);
}

void VekImage::setCorrectionParams(VEKParams params, QString cmdId, PushOption opt)
{
    if (!paramsDiffer(params, *m_state->preset->layerParams(0)))
        return;
    SharedVekImageState s = cloneState();
    *s->preset->layerParams(0) = params;
    // An edited preset leaves its group, so holdsUnmodified fails and choosing the group's preset
    // again takes effect.
    s->preset->group = nullptr;
    setState(s, cmdId, opt);
}

void VekImage::setCorrectionParamsGF(QVEKParams paramsStack, QString id, PushOption opt)
{
    // Compares the whole layer stack, where setCorrectionParams looks at layer 0 alone.
    if (*m_state->preset->params() == paramsStack)
        return;
    SharedVekImageState s = cloneState();
    *s->preset->params() = paramsStack;
    s->preset->group = nullptr;
    setState(s, id, opt);
}

void VekImage::setCorrectionParamsRaw(QSharedPointer<VEKRAWParams> params)
{
    if (m_state->rawParams && (!params || !rawParamsDiffer(*params, *m_state->rawParams)))
        return;
    SharedVekImageState s = cloneState();
    // Our own copy: the RAW panel goes on editing the record it handed in.
    s->rawParams = params ? QSharedPointer<VEKRAWParams>::create(*params) : nullptr;
    s->preset->group = nullptr;
    setState(s, kRawCommand, PushRecord);
}

void VekImage::setCropSettings(CropSettings settings, PushOption opt)
{
    if (settings == m_state->crop)
        return;
    SharedVekImageState s = cloneState();
    s->crop = settings;
    setState(s, kCropCommand, opt);
}

void VekImage::setPreset(QSharedPointer<Preset> preset, QString cmdId, PushOption opt)
{
    if (!preset) {
        qWarning("A photo was given no preset; its correction stays as it is");
        return;
    }
    if (preset == m_state->preset || holdsUnmodified(*m_state->preset, preset))
        return;
    SharedVekImageState s = cloneState();
    // Our own copy: storing the effective strength later must not write into a
    // group's (possibly built-in, read-only) preset.
    s->preset->copyFrom(preset);
    const bool persistent = preset->hasGroup();
    // A group's preset starts at 100, from which setState derives offset 0, unless the command
    // name is the uber one.
    if (persistent)
        s->uberParams->uber = 100;
    setState(s, cmdId, opt);
    if (persistent && preset != m_latestPersistentPreset) {
        // Remembers the preset as given, not the photo's copy, so choosing the same object again
        // is not announced.
        m_latestPersistentPreset = preset;
        emit requestLatestPersistentPresetChange(preset);
    }
}

void VekImage::setUberValue(int value, PushOption opt, bool reset)
{
    auto uber = QSharedPointer<UberParams>::create(*m_state->uberParams);
    uber->uber = value;
    if (reset)
        uber->uberOffset = 0;
    // Scales from the seeded base, not from layer 0, so successive slider moves do not pile up:
    // each starts from the same parameters.
    const VEKParams scaled = applyUberStrength(*uber);
    if (!paramsDiffer(scaled, *m_state->preset->layerParams(0)))
        return;
    SharedVekImageState s = cloneState();
    s->uberParams = uber;
    *s->preset->layerParams(0) = scaled;
    s->preset->group = nullptr;
    // The uber name keeps setState from re-seeding, which would make the scaled result the new
    // base.
    setState(s, kUberCommand, opt);
}

int VekImage::effectiveStrength() const
{
    const VEKParams &layer0 = *m_state->preset->layerParams(0);
    if (layer0.ASSOn && m_detector && m_detector->autoStrengthAvailable)
        return m_detector->autoStrength;
    return layer0.strength;
}

void VekImage::storeEffectiveStrength()
{
    const int strength = effectiveStrength();
    SharedVekImageState s = cloneState();
    s->preset->layerParams(0)->strength = strength;
    // Seeds the slider's base once. Later calls must leave it alone, because layer 0 may by then
    // hold a strength the slider has scaled.
    if (!m_strengthSeeded) {
        s->uberParams->params.strength = strength;
        m_strengthSeeded = true;
    }
    // Bypasses setState, so neither the history nor the edit serial moves.
    m_state = s;
}

void VekImage::setDetector(VEKDetector *detector)
{
    m_detector = detector;
    // Even the same pointer counts as a new record, and the next storeEffectiveStrength seeds
    // again.
    m_strengthSeeded = false;
}
