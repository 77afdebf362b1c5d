#pragma once

#include <QTextCodec>
#include <QUrl>

// The text codec for the system's side of file names and the command line:
// UTF-8, where every byte that is not part of valid UTF-8 becomes a lone
// surrogate (U+DC80..U+DCFF) on the way in and that same byte again on the
// way out. A file whose name is not valid UTF-8 (copied from an old card, a
// Windows share) then keeps its name through QString: the command line,
// folder listings, QFile and every decoder reach the OS with the name's own
// bytes. Installed once as the locale's codec, before the application object
// is made; on a system whose locale is not UTF-8 nothing is changed.
class FileNameCodec : public QTextCodec
{
  public:
    static void install();

    // The local file a file URL names (a drop, a portal's answer), with the
    // bytes of its percent-encoded name kept; empty for any other URL.
    static QString localFile(const QUrl &url);

    QByteArray name() const override;
    int mibEnum() const override;

    // The conversions themselves, for callers that want them without installing.
    static QString decode(const char *bytes, int length, ConverterState *state = nullptr);
    static QByteArray encode(const QChar *text, int length, ConverterState *state = nullptr);

  protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    QByteArray convertFromUnicode(const QChar *in, int length, ConverterState *state) const override;
};
