/*
 * Fills the dialog from the stored settings, keeps its fields and the example name in step while
 * the user edits, and on Save turns the fields into one options record. That record is written to
 * the settings first and then sent out with the photos. The mix of source types is worked out
 * before the settings are loaded, because it decides which file types the list offers. The setting
 * keys are shared by loadOptions, rememberOptions and loadPreservedOptions, so a key or the
 * meaning of a number has to change in all three together.
 */
#include "tasks/savefiledialog.h"

#include "base/environment.h"
#include "tasks/modalseam.h"
#include "tasks/settingslist.h"
#include "ui_savefiledialog.h"

#include <QFile>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QStandardPaths>

namespace
{

// The folder list is read and written under this key with the same bound.
const char kLocations[] = "customSaveLocations";
constexpr int kLocationBound = 10;
constexpr float kJpegQuality = 0.93f;

// One row of the file type list. The value is the stored option number and travels as the row's
// item data, because the same type sits in different rows for different mixes. translated tells
// loadOptions whether the name goes through tr().
struct FileType {
    const char *name;
    bool translated;
    int value;
};

// The file types offered for each source mix, in order.
QList<FileType> fileTypesFor(int mix)
{
    // QT_TRANSLATE_NOOP only marks the text for translation; the lookup happens in loadOptions,
    // whose tr() uses the same "SaveFileDialog" context.
    static const FileType jpeg{"JPEG", false, 0}, tiff8{"TIFF 8bpp", false, 1},
        tiff16{"TIFF 16bpp", false, 2},
        rawTo16{QT_TRANSLATE_NOOP("SaveFileDialog", "RAW to TIFF 16bpp, others to JPEG"), true, 4},
        rawTo8{QT_TRANSLATE_NOOP("SaveFileDialog", "RAW to Tiff 8bpp, others to JPEG"), true, 3};
    // The first row is the default when no type is stored, so a run of only RAW photos starts at
    // TIFF 16. The rows that treat RAW and other sources differently appear only where both kinds
    // are present (4, 5 and 6).
    switch (mix) {
    case 2:
        return {tiff16, tiff8, jpeg};
    case 4:
    case 5:
    case 6:
        return {jpeg, tiff8, rawTo16, rawTo8};
    default:
        return {jpeg, tiff8};
    }
}

} // namespace

SaveFileDialog::SaveFileDialog(const QList<SharedVekImage> &images, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::SaveFileDialog>()), m_images(images)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // With no photos m_firstFile stays empty and the example shows an empty base name.
    if (!images.isEmpty())
        m_firstFile = QFileInfo(images.first()->filePath());
    m_ui->fileCountLabel->setText(tr("Saving %n photo(s):", nullptr, images.size()));
    QFile style(QStringLiteral(":/Style/dialog-styles.css"));
    if (style.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(style.readAll()));
    m_sourceMix = sourceMix(images);
    // Must come after m_sourceMix is set and before the connections below: restoring the custom
    // location while connected could open the folder chooser from the constructor.
    loadOptions();
    // No signal is connected yet, so the first example is made by hand.
    showExample(m_ui->fileNamePredefinedOptions->currentIndex(), m_ui->customFileName->text());

    connect(m_ui->saveButton, &QPushButton::clicked, this, &SaveFileDialog::saveButtonClicked);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->choose, &QPushButton::clicked, this, &SaveFileDialog::customSaveLocationButtonClicked);
    connect(m_ui->fileNamePredefinedOptions, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SaveFileDialog::predefinedFileNameOptionsIndexChanged);
    connect(m_ui->saveLocation, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SaveFileDialog::saveLocationIndexChanged);
    connect(m_ui->customFileName, &QLineEdit::textChanged, this, [this](const QString &text) {
        showExample(m_ui->fileNamePredefinedOptions->currentIndex(), text);
    });
    connect(m_ui->putInSubFolder, &QCheckBox::toggled, m_ui->customSubfolderName, &QWidget::setEnabled);
    connect(m_ui->reduceSize, &QCheckBox::toggled, m_ui->sizeReductionOptions, &QWidget::setEnabled);
    // A new file type changes the extension in the example.
    connect(m_ui->saveFileType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        showExample(m_ui->fileNamePredefinedOptions->currentIndex(), m_ui->customFileName->text());
    });
    // None of the characters a file name cannot hold.
    m_ui->customFileName->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\\\/?*<>\":]*")), this));
}

SaveFileDialog::~SaveFileDialog() = default;

// Notes which of the two known kinds occur and counts their photos; a count below the list's size
// means that others are present. Two JPEGs and one file of neither kind give jpeg true and counted
// 2 of 3, so the result is 3. The suffix is lowered first, so "JPG" counts as "jpg".
int SaveFileDialog::sourceMix(const QList<SharedVekImage> &images)
{
    bool raw = false, jpeg = false;
    int counted = 0;
    for (const SharedVekImage &image : images) {
        const QString suffix = QFileInfo(image->filePath()).suffix().toLower();
        if (Environment::isRawExtension(suffix)) {
            raw = true;
            ++counted;
        } else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
            jpeg = true;
            ++counted;
        }
    }
    const bool others = counted < images.size();
    if (raw && jpeg)
        return others ? 5 : 4;
    if (raw)
        return others ? 6 : 2;
    if (jpeg)
        return others ? 3 : 0;
    return others ? 1 : 0;
}

void SaveFileDialog::loadOptions()
{
    QSettings settings;
    m_ui->saveLocation->setCurrentIndex(settings.value(QStringLiteral("iSaveLocationOption"), 0).toInt());
    for (const QVariant &entry : readSettingsList(kLocationBound, QLatin1String(kLocations)))
        m_ui->customSaveLocation->addItem(entry.toString());
    const QString custom = settings.value(QStringLiteral("sCustomSaveLocation")).toString();
    if (!custom.isEmpty()) {
        m_ui->customSaveLocation->setCurrentIndex(m_ui->customSaveLocation->findText(custom));
        // saveLocationIndexChanged is not connected while loading, so the state it would give
        // these two fields is set here.
        const bool customOn = m_ui->saveLocation->currentIndex() == 1;
        m_ui->customSaveLocation->setEnabled(customOn);
        m_ui->choose->setEnabled(customOn);
    }
    m_ui->putInSubFolder->setChecked(settings.value(QStringLiteral("bSubFolder"), false).toBool());
    // The translated default is used only when the key is absent; a stored empty text stays empty.
    m_ui->customSubfolderName->setText(
        settings.value(QStringLiteral("sSubfolder"), tr("Corrected")).toString());
    m_ui->customSubfolderName->setEnabled(m_ui->putInSubFolder->isChecked());

    const int naming = settings.value(QStringLiteral("iPresetFileNameOption"), 0).toInt();
    m_ui->fileNamePredefinedOptions->setCurrentIndex(naming);
    m_ui->customFileName->setText(settings.value(QStringLiteral("sCustomName")).toString());
    m_ui->customFileName->setEnabled(naming != 0);
    m_ui->customLabel->setEnabled(naming != 0);

    // An unknown stored number selects replace, like 0.
    const int overwrite = settings.value(QStringLiteral("iOverwriteMode"), 0).toInt();
    (overwrite == 1   ? m_ui->radioKeepBoth
     : overwrite == 2 ? m_ui->radioStop
                      : m_ui->radioReplaceExisting)
        ->setChecked(true);

    const QList<FileType> types = fileTypesFor(m_sourceMix);
    // Drops whatever rows the form brought, so that only this mix's types remain.
    m_ui->saveFileType->clear();
    for (const FileType &type : types)
        m_ui->saveFileType->addItem(type.translated ? tr(type.name) : QString::fromLatin1(type.name),
                                    type.value);
    const int storedType = settings.value(QStringLiteral("iSaveTypeOption"), types.first().value).toInt();
    const int typeIndex = m_ui->saveFileType->findData(storedType);
    // A stored type that this mix does not offer falls back to the first row. With TIFF 16 (2)
    // stored and only JPEG sources, findData gives -1 and row 0, JPEG, is chosen.
    m_ui->saveFileType->setCurrentIndex(typeIndex < 0 ? 0 : typeIndex);

    m_ui->outputColorSpaceComboBox->clear();
    const QString same = tr("Same as original");
    m_ui->outputColorSpaceComboBox->addItems({QStringLiteral("sRGB"), QStringLiteral("ProPhoto"),
                                              QStringLiteral("Adobe RGB"), same + QStringLiteral(" / sRGB"),
                                              same + QStringLiteral(" / ProPhoto"),
                                              same + QStringLiteral(" / Adobe RGB")});
    // The row is itself the option number here, so the order of the six items above must match the
    // numbers in SaveDialogOptions.
    const int colour = settings.value(QStringLiteral("iSaveColorSpaceOption"), 0).toInt();
    m_ui->outputColorSpaceComboBox->setCurrentIndex(colour >= 0 && colour <= 5 ? colour : 0);

    m_ui->reduceSize->setChecked(settings.value(QStringLiteral("bResize"), false).toBool());
    m_ui->sizeReductionOptions->setCurrentIndex(settings.value(QStringLiteral("iResizeMode"), 0).toInt());
    m_ui->sizeReductionOptions->setEnabled(m_ui->reduceSize->isChecked());
}

// The callers pass the naming row and the custom text, while the file type is read from its box.
// For a first photo IMG_1 saved as JPEG, naming 0 gives "IMG_1_Lumetta.jpg", naming 1 with the
// text "Trip" gives "Trip1.jpg", and naming 2 with "-web" gives "IMG_1-web.jpg".
void SaveFileDialog::showExample(int naming, const QString &custom)
{
    const QString type = m_ui->saveFileType->currentText();
    const QString ext = type.contains(QLatin1String("JPEG"))   ? QStringLiteral("jpg")
                        : type.contains(QLatin1String("TIFF")) ? QStringLiteral("tif")
                                                               : QString();
    const QString base = m_firstFile.completeBaseName();
    // The texts go into one arg() call each, which replaces all places in a single pass: a "%2"
    // inside a file name or custom text is not taken for a place to fill.
    QString example;
    if (naming == 1)
        example = QStringLiteral("%1%2.%3").arg(custom, QStringLiteral("1"), ext);
    else if (naming == 2)
        example = QStringLiteral("%1%2.%3").arg(base, custom, ext);
    else
        example = QStringLiteral("%1_%2.%3").arg(base, QStringLiteral("Lumetta"), ext);
    // Cut in the middle at 300 pixels, so the start of the name and the extension stay visible.
    m_ui->exampleFileName->setText(
        m_ui->exampleFileName->fontMetrics().elidedText(example, Qt::ElideMiddle, 300));
}

// Choosing the custom location while no folder is known opens the chooser at once. If the user
// cancels there, chooseFolder sets row 0, which calls this slot again and disables both fields.
void SaveFileDialog::saveLocationIndexChanged(int index)
{
    m_ui->customSaveLocation->setEnabled(index == 1);
    m_ui->choose->setEnabled(index == 1);
    if (index == 1 && m_ui->customSaveLocation->count() == 0)
        chooseFolder();
}

void SaveFileDialog::customSaveLocationButtonClicked(bool)
{
    // The row change runs saveLocationIndexChanged, which opens the chooser itself when the list
    // is empty. Going on from here would then ask a second time.
    if (m_ui->saveLocation->currentIndex() != 1) {
        m_ui->saveLocation->setCurrentIndex(1);
        return;
    }
    chooseFolder();
}

// Starts at the folder now shown, or at the user's pictures folder when there is none. An empty
// answer means that the user canceled.
void SaveFileDialog::chooseFolder()
{
    QString start = m_ui->customSaveLocation->currentText();
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString folder = ModalSeam::chooseFolder(this, tr("Select a directory"), start);
    if (!folder.isEmpty()) {
        m_ui->customSaveLocation->addItem(folder);
        m_ui->customSaveLocation->setCurrentIndex(m_ui->customSaveLocation->findText(folder));
    } else if (m_ui->customSaveLocation->count() == 0) {
        // Canceled with no folder in the list: back to each source's folder, so the custom
        // location is not left selected without a folder. With folders present the selection
        // stays.
        m_ui->saveLocation->setCurrentIndex(0);
    }
}

void SaveFileDialog::predefinedFileNameOptionsIndexChanged(int index)
{
    const bool custom = index == 1 || index == 2;
    m_ui->customFileName->setEnabled(custom);
    m_ui->customLabel->setEnabled(custom);
    showExample(index, m_ui->customFileName->text());
}

void SaveFileDialog::saveButtonClicked(bool)
{
    SaveDialogOptions options;
    options.saveLocationOption = m_ui->saveLocation->currentIndex();
    options.subFolder = m_ui->putInSubFolder->isChecked();
    options.presetFileNameOption = m_ui->fileNamePredefinedOptions->currentIndex();
    // The option number comes from the item data; the row would mean different types for different
    // mixes.
    options.saveTypeOption = m_ui->saveFileType->currentData().toInt();
    options.saveColorSpaceOption = m_ui->outputColorSpaceComboBox->currentIndex();
    options.subfolderName = m_ui->customSubfolderName->text();
    options.customName = m_ui->customFileName->text();
    options.customSaveLocation = m_ui->customSaveLocation->currentText();
    options.outputSettings.resize = m_ui->reduceSize->isChecked();
    options.outputSettings.resizeMode = m_ui->sizeReductionOptions->currentIndex();
    options.outputSettings.jpegQuality = kJpegQuality;
    // The colour space is held twice, for the dialog's options and for the platform's save, and
    // both must agree.
    options.outputSettings.colourSpaceCode = options.saveColorSpaceOption;
    options.overwriteMode = m_ui->radioKeepBoth->isChecked() ? 1 : m_ui->radioStop->isChecked() ? 2 : 0;

    // The whole folder list goes along with the chosen one, so the next dialog can offer the
    // others again.
    QStringList locations;
    for (int i = 0; i < m_ui->customSaveLocation->count(); ++i)
        locations << m_ui->customSaveLocation->itemText(i);
    rememberOptions(options, locations);
    // rememberOptions sets this flag to true, so the false has to be written after it. The choices
    // themselves are stored either way, and the next dialog starts from them.
    if (!m_ui->saveSettings->isChecked())
        QSettings().setValue(QStringLiteral("bShouldUsePreservedSettings"), false);
    // The dialog is hidden and its result set before the receivers of the signal run.
    accept();
    emit requestSaveImages(options, m_images);
}

void SaveFileDialog::rememberOptions(const SaveDialogOptions &options, const QStringList &customLocations)
{
    QSettings settings;
    settings.setValue(QStringLiteral("iSaveLocationOption"), options.saveLocationOption);
    settings.setValue(QStringLiteral("sCustomSaveLocation"), options.customSaveLocation);
    settings.setValue(QStringLiteral("bSubFolder"), options.subFolder);
    settings.setValue(QStringLiteral("sSubfolder"), options.subfolderName);
    settings.setValue(QStringLiteral("iPresetFileNameOption"), options.presetFileNameOption);
    settings.setValue(QStringLiteral("sCustomName"), options.customName);
    settings.setValue(QStringLiteral("iOverwriteMode"), options.overwriteMode);
    settings.setValue(QStringLiteral("iSaveTypeOption"), options.saveTypeOption);
    settings.setValue(QStringLiteral("iSaveColorSpaceOption"), options.saveColorSpaceOption);
    // Stored as true or false, which both readers fetch with toBool().
    settings.setValue(QStringLiteral("bResize"), bool(options.outputSettings.resize));
    settings.setValue(QStringLiteral("iResizeMode"), options.outputSettings.resizeMode);
    settings.setValue(QStringLiteral("fJpegQuality"), options.outputSettings.jpegQuality);
    settings.setValue(QStringLiteral("bShouldUsePreservedSettings"), true);
    // Writes the values out now instead of leaving it to the event loop.
    settings.sync();
    QList<QVariant> entries;
    for (const QString &location : customLocations)
        entries << location;
    writeSettingsList(kLocationBound, entries, QLatin1String(kLocations));
}

// Works without a dialog and takes the numbers unchecked, whereas loadOptions fits the file type
// to the source mix and the colour space to 0..5. The quality also comes from the settings here,
// not from kJpegQuality.
SaveDialogOptions SaveFileDialog::loadPreservedOptions()
{
    QSettings settings;
    SaveDialogOptions options;
    options.saveLocationOption = settings.value(QStringLiteral("iSaveLocationOption"), 0).toInt();
    options.customSaveLocation = settings.value(QStringLiteral("sCustomSaveLocation")).toString();
    options.subFolder = settings.value(QStringLiteral("bSubFolder"), false).toBool();
    options.subfolderName = settings.value(QStringLiteral("sSubfolder")).toString();
    options.presetFileNameOption = settings.value(QStringLiteral("iPresetFileNameOption"), 0).toInt();
    options.customName = settings.value(QStringLiteral("sCustomName")).toString();
    options.overwriteMode = settings.value(QStringLiteral("iOverwriteMode"), 0).toInt();
    options.saveTypeOption = settings.value(QStringLiteral("iSaveTypeOption"), 0).toInt();
    options.saveColorSpaceOption = settings.value(QStringLiteral("iSaveColorSpaceOption"), 0).toInt();
    options.outputSettings.resize = settings.value(QStringLiteral("bResize"), false).toBool();
    options.outputSettings.resizeMode = settings.value(QStringLiteral("iResizeMode"), 0).toInt();
    options.outputSettings.jpegQuality = settings.value(QStringLiteral("fJpegQuality"), 0.0f).toFloat();
    // The platform's colour code has no key of its own and is derived from the dialog's option.
    options.outputSettings.colourSpaceCode = options.saveColorSpaceOption;
    return options;
}
