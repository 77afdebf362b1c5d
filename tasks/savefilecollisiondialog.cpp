/*
 * Asks about one existing target file and ends with a result code for each button. The name field
 * starts with a free numbered name, and a typed name is checked against the disk: a free one is
 * sent out as a full path and closes the dialog, a taken one shows the error and leaves it open.
 * Folder and suffix are taken from the existing file, so the user edits just the base name.
 */
#include "tasks/savefilecollisiondialog.h"

#include "ui_savefilecollisiondialog.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpressionValidator>

SaveFileCollisionDialog::SaveFileCollisionDialog(const QString &existingFilePath, QWidget *parent)
    : QDialog(parent), m_existingFilePath(existingFilePath),
      m_ui(std::make_unique<Ui::SaveFileCollisionDialog>())
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_ui->conflictingFileErrorMessage->hide();
    const QFileInfo existing(existingFilePath);
    m_ui->newNameLineEdit->setText(suggestedName(existing));
    m_ui->conflictingFileName->setText(existing.fileName());
    // Cancel is 0, the value of QDialog::Rejected, so Escape gives this answer too.
    connect(m_ui->cancelButton, &QPushButton::clicked, this, [this] { done(Cancel); });
    connect(m_ui->replaceExistingButton, &QPushButton::clicked, this, [this] { done(Replace); });
    connect(m_ui->keepBothButton, &QPushButton::clicked, this, [this] { done(KeepBoth); });
    connect(m_ui->changeNameButton, &QPushButton::clicked, this, &SaveFileCollisionDialog::onChangeName);
    QFile style(QStringLiteral(":/Style/dialog-styles.css"));
    if (style.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(style.readAll()));
    // None of the characters a file name cannot hold.
    m_ui->newNameLineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\\\/?*<>\":]*")), this));
}

SaveFileCollisionDialog::~SaveFileCollisionDialog() = default;

QString SaveFileCollisionDialog::suggestedName(const QFileInfo &existing)
{
    const QString base = existing.completeBaseName();
    const QString suffix = existing.suffix();
    // For photo.jpg with photo-1.jpg beside it, 1 is taken and "photo-2" is returned, without
    // suffix: onChangeName adds that again.
    for (int n = 1;; ++n) {
        const QString name = base + QLatin1Char('-') + QString::number(n);
        if (!QFileInfo::exists(existing.path() + QLatin1Char('/') + name + QLatin1Char('.') + suffix))
            return name;
    }
}

bool SaveFileCollisionDialog::isNameAvailable(const QString &path)
{
    const QFileInfo info(path);
    return !info.isFile() && !info.isDir();
}

void SaveFileCollisionDialog::onChangeName()
{
    const QFileInfo existing(m_existingFilePath);
    const QString path = existing.absolutePath() + QLatin1Char('/') + m_ui->newNameLineEdit->text() +
                         QLatin1Char('.') + existing.suffix();
    if (!isNameAvailable(path)) {
        m_ui->conflictingFileErrorMessage->show();
        return;
    }
    // Sent before done(), so a directly connected receiver has the path by the time the modal run
    // returns.
    emit requestChangeName(path);
    done(ChangeName);
}
