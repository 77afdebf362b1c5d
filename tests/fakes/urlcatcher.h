#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// A browser stand-in: installed with QDesktopServices::setUrlHandler(scheme,
// &catcher, "handle"), it keeps every address the application asks to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void handle(const QUrl &url) { urls << url; }
};
