#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

class QXmlStreamReader;
class QXmlStreamWriter;

// The text of a preset document as the reader reads it, so elements can be
// kept exactly as the file had them: what a newer version added, or another
// version's layout, is written back unchanged by a version that does not know
// it. The reader must read this very text (QXmlStreamReader over text()).
class PresetSourceText
{
  public:
    explicit PresetSourceText(QString text) : m_text(std::move(text)) {}

    const QString &text() const { return m_text; }
    // Where the start tag of the element the reader stands on begins.
    int startOfElement(const QXmlStreamReader &reader) const;
    // The text from start to where the reader stands (just after an end tag),
    // in UTF-8.
    QByteArray elementFrom(int start, const QXmlStreamReader &reader) const;

  private:
    QString m_text;
};

// The document's text as its reader would decode it: the encoding its BOM or
// declaration names, UTF-8 when neither does. False when that encoding is not
// one this system knows (the reader itself then reports it).
bool decodePresetDocument(const QByteArray &bytes, QString *text);

// True when the kept element reads whole on its own. One that names a
// namespace its document declared further out does not, and is never written
// as it stands: it would break the file it is written into.
bool keptElementReadsWhole(const QByteArray &element);

// Writes an element kept as UTF-8 text (one that reads whole) where the writer stands: the bytes as
// they are when the writer writes UTF-8 to a device, otherwise token by token.
void writeKeptElement(QXmlStreamWriter &writer, const QByteArray &element);

// Writes every child element of the kept element whose local name isKnown
// refuses, in order and whole; nothing when the element does not read.
void writeUnknownChildren(QXmlStreamWriter &writer, const QByteArray &element,
                          bool (*isKnown)(const QStringRef &name));

// Writes the attributes of the kept element's start tag; nothing when it has
// none or does not read.
void writeKeptAttributes(QXmlStreamWriter &writer, const QByteArray &element);
