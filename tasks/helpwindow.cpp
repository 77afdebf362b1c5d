/*
 * Shows the guide's HTML pages from the application's resources in a single window that is reused
 * while it exists. A request enters through showPage(), which finds or builds the window and
 * passes the page name to open(), where it is checked and turned into the browser's source. From
 * then on the text browser keeps the history, and its signals drive the buttons and the window
 * title.
 */
#include "tasks/helpwindow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace
{

const char kGuideFolder[] = "qrc:/help/";

// Dark text on a light page whatever the application's dark style sheet says:
// the guide reads like a printed page, every text well above 4.5:1.
const char kWindowStyle[] =
    "HelpWindow { background-color: rgb(42, 42, 42); }"
    "QTextBrowser { background-color: rgb(250, 250, 248); color: rgb(27, 27, 27); border: none; }"
    "QPushButton { background-color: rgb(61, 61, 61); color: rgb(255, 255, 255);"
    " border: 1px solid rgb(120, 120, 120); border-radius: 3px; padding: 4px 14px; }"
    "QPushButton:disabled { color: rgb(170, 170, 170); }";

const char kPageStyle[] = "body { font-size: 14px; } h1 { font-size: 22px; } h2 { font-size: 17px; }"
                          "a { color: rgb(11, 82, 104); } kbd { font-weight: bold; }";

// The QPointer turns null by itself when the window is destroyed, whether by closing or along with
// its parent, so no destructor has to reset it.
QPointer<HelpWindow> &theWindow()
{
    static QPointer<HelpWindow> window;
    return window;
}

} // namespace

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("helpWindow"));
    // Closing destroys the window, its history included; a showPage() after that builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QLatin1String(kWindowStyle));
    setWindowTitle(QCoreApplication::translate("HelpWindow", "Guide"));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("guideText"));
    m_browser->setOpenExternalLinks(true);
    m_browser->setSearchPaths({QStringLiteral(":/help")});
    // A default style sheet applies only to HTML set after it, so this must come before the first
    // page is loaded.
    m_browser->document()->setDefaultStyleSheet(QLatin1String(kPageStyle));
    m_browser->document()->setDocumentMargin(18);
    auto *contents = new QPushButton(QCoreApplication::translate("HelpWindow", "Contents"), this);
    contents->setObjectName(QStringLiteral("contentsButton"));
    m_back = new QPushButton(QCoreApplication::translate("HelpWindow", "Back"), this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_forward = new QPushButton(QCoreApplication::translate("HelpWindow", "Forward"), this);
    m_forward->setObjectName(QStringLiteral("forwardButton"));
    // There is no history yet; the browser's availability signals below enable the buttons.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(contents, &QPushButton::clicked, this, [this] { open(QStringLiteral("index.html")); });
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QPushButton::setEnabled);
    // Links, Back and Forward change the source without passing through open(), so the title is
    // updated from the signal.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        setWindowTitle(QCoreApplication::translate("HelpWindow", "Guide: %1").arg(currentTitle()));
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch(1);
    buttons->addWidget(contents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);
    resize(620, 720);
}

HelpWindow *HelpWindow::showPage(QWidget *parent, const QString &page)
{
    QPointer<HelpWindow> &window = theWindow();
    // The parent matters only when the window is made; later calls with another parent reuse the
    // window as it stands.
    if (!window)
        window = new HelpWindow(parent ? parent->window() : nullptr);
    window->open(page);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

HelpWindow *HelpWindow::instance()
{
    return theWindow().data();
}

void HelpWindow::open(const QString &page)
{
    // Only the last path part counts, so "panels/tone.html" is looked up as "tone.html". An empty
    // name is ruled out first, since the path tested would then be the folder itself. Whatever is
    // not found, such as a name with "#part" appended, leads to index.html.
    const QString name = QFileInfo(page).fileName();
    const bool shipped = !name.isEmpty() && QFileInfo::exists(QStringLiteral(":/help/") + name);
    m_browser->setSource(QUrl(QLatin1String(kGuideFolder) + (shipped ? name : QStringLiteral("index.html"))));
}

QString HelpWindow::currentPage() const
{
    // The URL's path excludes any fragment: "qrc:/help/tone.html#top" gives "tone.html".
    return QFileInfo(m_browser->source().path()).fileName();
}

QString HelpWindow::currentTitle() const
{
    return m_browser->documentTitle();
}
