#pragma once

#include <QString>
#include <QWidget>

class QPushButton;
class QTextBrowser;

// The guide shipped with the application: its HTML pages (":/help/", one per
// panel and workflow) in a window of their own beside the main window, with
// links between the pages and Back, Forward and Contents. One window serves
// the whole application; asking for another page shows it there.
class HelpWindow : public QWidget
{
    Q_OBJECT

  public:
    // Shows `page` (a file name under ":/help/", "index.html" for the
    // contents) in the application's help window, made when needed; returns it.
    static HelpWindow *showPage(QWidget *parent, const QString &page);
    // The application's help window, null while none is open.
    static HelpWindow *instance();

    // The page shown, as a file name ("tone.html").
    QString currentPage() const;
    // The title of the page shown (its <title>).
    QString currentTitle() const;
    QTextBrowser *browser() const { return m_browser; }

  private:
    explicit HelpWindow(QWidget *parent);
    void open(const QString &page);

    QTextBrowser *m_browser = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_forward = nullptr;
};
