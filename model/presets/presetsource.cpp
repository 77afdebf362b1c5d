/*
 * Keeps XML elements as the text they were read from and puts them back when a document is
 * written. decodePresetDocument turns the file's bytes into text that a QXmlStreamReader must then
 * run over, because PresetSourceText cuts elements out of it by that reader's character offsets.
 * startOfElement has to be called right after the start tag, elementFrom after the matching end
 * tag. The kept UTF-8 later goes to the write functions, which put back the whole element, its
 * unknown children or its attributes.
 */
#include "model/presets/presetsource.h"

#include <QIODevice>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace
{

constexpr int kUtf8Mib = 106;

// Copies the element the reader stands on, with all it holds, token by token.
void copyElement(QXmlStreamReader &reader, QXmlStreamWriter &writer)
{
    // Counts open elements, so a nested element of the same name does not end the copy. The reader
    // is left on the matching end tag, ready for the next sibling.
    int depth = 0;
    while (!reader.hasError()) {
        writer.writeCurrentToken(reader);
        if (reader.isStartElement())
            ++depth;
        else if (reader.isEndElement() && --depth == 0)
            return;
        reader.readNext();
    }
}

} // namespace

bool keptElementReadsWhole(const QByteArray &element)
{
    QXmlStreamReader reader(element);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

int PresetSourceText::startOfElement(const QXmlStreamReader &reader) const
{
    // The reader stands just after the start tag; no '<' can stand inside a tag.
    return m_text.lastIndexOf(QLatin1Char('<'), int(reader.characterOffset()) - 1);
}

QByteArray PresetSourceText::elementFrom(int start, const QXmlStreamReader &reader) const
{
    // startOfElement gives -1 when it finds no '<'. The empty result makes writeUnknownChildren
    // and writeKeptAttributes write nothing.
    if (start < 0)
        return QByteArray();
    return m_text.midRef(start, int(reader.characterOffset()) - start).toUtf8();
}

bool decodePresetDocument(const QByteArray &bytes, QString *text)
{
    QTextCodec *codec = QTextCodec::codecForMib(kUtf8Mib);
    QXmlStreamReader prolog(bytes);
    while (!prolog.atEnd() && !prolog.hasError()) {
        prolog.readNext();
        if (prolog.isStartDocument()) {
            const QString declared = prolog.documentEncoding().toString();
            if (!declared.isEmpty())
                codec = QTextCodec::codecForName(declared.toLatin1());
            break;
        }
        if (prolog.isStartElement())
            break;
    }
    // codecForName gives null for an encoding name it does not know.
    if (!codec)
        return false;
    // A byte-order mark wins over the declaration, as it does for the reader.
    codec = QTextCodec::codecForUtfText(bytes, codec);
    *text = codec->toUnicode(bytes);
    if (text->startsWith(QChar(0xFEFF)))
        text->remove(0, 1);
    return true;
}

void writeKeptElement(QXmlStreamWriter &writer, const QByteArray &element)
{
    QIODevice *device = writer.device();
    // Raw bytes fit only a UTF-8 output; otherwise the tokens go through the writer, which does
    // the encoding.
    if (device && writer.codec() && writer.codec()->mibEnum() == kUtf8Mib) {
        // Closes a start tag the writer still holds open, then the bytes as read.
        writer.writeCharacters(QString());
        device->write(element);
        return;
    }
    QXmlStreamReader reader(element);
    if (reader.readNextStartElement())
        copyElement(reader, writer);
}

void writeUnknownChildren(QXmlStreamWriter &writer, const QByteArray &element,
                          bool (*isKnown)(const QStringRef &name))
{
    // Checked to the end first, since an error met halfway would leave part of an element in the
    // output.
    if (element.isEmpty() || !keptElementReadsWhole(element))
        return;
    QXmlStreamReader reader(element);
    if (!reader.readNextStartElement())
        return;
    while (reader.readNextStartElement()) {
        if (isKnown(reader.name()))
            reader.skipCurrentElement();
        else
            copyElement(reader, writer);
    }
}

void writeKeptAttributes(QXmlStreamWriter &writer, const QByteArray &element)
{
    if (element.isEmpty() || !keptElementReadsWhole(element))
        return;
    QXmlStreamReader reader(element);
    if (reader.readNextStartElement())
        writer.writeAttributes(reader.attributes());
}
