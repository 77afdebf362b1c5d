#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

namespace Ui
{
class OpenFileBrowserWidget;
}

// The bar above the photo: the open photos by file name (full path as tooltip),
// "n of m", and previous / next page buttons. It mirrors the open-file
// manager's list and current index and asks the manager for changes; it never
// changes the list itself.
class OpenFileBrowserWidget : public QWidget
{
    Q_OBJECT

  public:
    explicit OpenFileBrowserWidget(QWidget *parent = nullptr);
    ~OpenFileBrowserWidget() override;

    QStringList openFiles() const { return m_files; }
    Ui::OpenFileBrowserWidget *form() const { return m_ui.get(); }

  signals:
    void filenameComboBoxChanged(int index);
    void requestSetCurrentFileIndex(int index);
    void requestNextPage();
    void requestPreviousPage();

  public slots:
    void setCurrentFileIndex(int index);
    void setOpenFiles(QStringList openFiles, bool bAppend);

  private:
    QString counterText(int position) const;
    void addEntry(const QString &path);

    std::unique_ptr<Ui::OpenFileBrowserWidget> m_ui;
    QStringList m_files;
};
