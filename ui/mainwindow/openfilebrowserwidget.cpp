/*
 * Keeps a list of paths and a combo box of their file names in step, and turns picks and button
 * clicks into request signals. Entry n of the box stands for path n of m_files, which is why
 * setOpenFiles changes both together and setCurrentFileIndex can use one index for both.
 */
#include "ui/mainwindow/openfilebrowserwidget.h"

#include "ui_openfilebrowserwidget.h"

#include <QFileInfo>

OpenFileBrowserWidget::OpenFileBrowserWidget(QWidget *parent)
    : QWidget(parent), m_ui(new Ui::OpenFileBrowserWidget)
{
    m_ui->setupUi(this);
    connect(m_ui->filenameComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &OpenFileBrowserWidget::filenameComboBoxChanged);
    // Unlike activated, which only a user's pick raises, this also fires when code moves the
    // index, as setCurrentFileIndex does.
    connect(m_ui->filenameComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OpenFileBrowserWidget::requestSetCurrentFileIndex);
    connect(m_ui->nextButton, &QPushButton::clicked, this, &OpenFileBrowserWidget::requestNextPage);
    connect(m_ui->previousButton, &QPushButton::clicked, this, &OpenFileBrowserWidget::requestPreviousPage);
}

OpenFileBrowserWidget::~OpenFileBrowserWidget() = default;

QString OpenFileBrowserWidget::counterText(int position) const
{
    return tr("%1 of %2").arg(position).arg(m_files.size());
}

void OpenFileBrowserWidget::addEntry(const QString &path)
{
    QComboBox *box = m_ui->filenameComboBox;
    box->addItem(QFileInfo(path).fileName());
    box->setItemData(box->count() - 1, path, Qt::ToolTipRole);
}

void OpenFileBrowserWidget::setCurrentFileIndex(int index)
{
    if (index < 0 || index >= m_files.size())
        return;
    m_ui->filenameComboBox->setCurrentIndex(index);
    m_ui->filenameComboBox->setToolTip(m_files.at(index));
    m_ui->fileslabel->setText(counterText(index + 1));
}

void OpenFileBrowserWidget::setOpenFiles(QStringList openFiles, bool bAppend)
{
    // The box itself is not blocked: clearing and refilling it still moves its index, but the
    // requests this widget would pass on are dropped.
    const bool wasBlocked = blockSignals(true);
    if (bAppend) {
        m_files += openFiles;
        for (const QString &path : qAsConst(openFiles))
            addEntry(path);
    } else {
        m_files = openFiles;
        m_ui->filenameComboBox->clear();
        for (const QString &path : qAsConst(m_files))
            addEntry(path);
    }
    // Qt selects the first entry added to an empty box, so a fresh list of three reads 1 of 3.
    m_ui->fileslabel->setText(m_files.isEmpty() ? QString()
                                                : counterText(m_ui->filenameComboBox->currentIndex() + 1));
    blockSignals(wasBlocked);
}
