/*
 * Builds two folders of colour look tables from fixed lists, one for output looks and one for
 * corrective filters. installShippedLooks passes each list to installLibrary, which copies the
 * tables group by group into a ".partial" folder, has writeLocalize add the translated names, and
 * renames the result into place as the last step. The lists drive everything: a table that is
 * listed but cannot be copied fails its whole library, and one that is not listed is never copied.
 */
#include "ui/presets/shippedlooks.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace
{

// One display name in four languages, held as UTF-8 text.
struct Names {
    const char *en, *fr, *de, *es;
};

// The file name is used unchanged in the source folder, in the copy and in localize.xml, so it
// must match the table on disk exactly.
struct ShippedLook {
    const char *file;
    Names names;
};

// The folder name is the same on both sides of the copy and is not translated. The position of a
// look in the list becomes its order number.
struct ShippedGroup {
    const char *folder;
    Names names;
    QList<ShippedLook> looks;
};

// The output looks; their tables sit at the LUT library's root.
const QList<ShippedGroup> &outputGroups()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const QList<ShippedGroup> groups{
        {"Film",
         {"Film", "Film", "Film", "Película"},
         {{"Film.cube", {"Film", "Pellicule", "Film", "Película"}},
          {"Faded.cube", {"Faded", "Délavé", "Verblasst", "Desvaído"}},
          {"Vintage.cube", {"Vintage", "Vintage", "Vintage", "Vintage"}},
          {"Matte.cube", {"Matte", "Mat", "Matt", "Mate"}}}},
        {"Colour",
         {"Colour", "Couleur", "Farbe", "Color"},
         {{"Warm.cube", {"Warm", "Chaud", "Warm", "Cálido"}},
          {"Cool.cube", {"Cool", "Froid", "Kühl", "Frío"}},
          {"Vivid.cube", {"Vivid", "Vif", "Lebendig", "Vívido"}},
          {"Teal and Orange.cube",
           {"Teal and Orange", "Bleu et orange", "Blaugrün und Orange", "Verde azulado y naranja"}}}},
        {"Mono",
         {"Mono", "Monochrome", "Monochrom", "Monocromo"},
         {{"Black and White.cube", {"Black and White", "Noir et blanc", "Schwarzweiß", "Blanco y negro"}},
          {"Sepia.cube", {"Sepia", "Sépia", "Sepia", "Sepia"}}}},
        {"Mood",
         {"Mood", "Ambiance", "Stimmung", "Ambiente"},
         {{"Punchy.cube", {"Punchy", "Percutant", "Knackig", "Intenso"}},
          {"Moody.cube", {"Moody", "Sombre", "Düster", "Sombrío"}}}},
    };
    return groups;
}

// The corrective filters of the Preprocess panel; their tables sit below "input".
const QList<ShippedGroup> &inputGroups()
{
    static const QList<ShippedGroup> groups{
        {"Warming",
         {"Warming", "Réchauffement", "Wärmend", "Cálido"},
         {{"81A Warming.cube", {"81A Warming", "81A chaud", "81A wärmend", "81A cálido"}},
          {"85 Warming.cube", {"85 Warming", "85 chaud", "85 wärmend", "85 cálido"}}}},
        {"Cooling",
         {"Cooling", "Refroidissement", "Kühlend", "Frío"},
         {{"82A Cooling.cube", {"82A Cooling", "82A froid", "82A kühlend", "82A frío"}},
          {"80A Cooling.cube", {"80A Cooling", "80A froid", "80A kühlend", "80A frío"}}}},
        {"Light Sources",
         {"Light Sources", "Sources de lumière", "Lichtquellen", "Fuentes de luz"},
         {{"Fluorescent.cube", {"Fluorescent", "Fluorescent", "Leuchtstoff", "Fluorescente"}},
          {"Underwater.cube", {"Underwater", "Sous-marin", "Unterwasser", "Submarino"}},
          {"Haze.cube", {"Haze", "Brume", "Dunst", "Neblina"}}}},
    };
    return groups;
}

// Writes one "name" element per language, marked by its "lang" attribute. The texts are decoded as
// UTF-8; reading them as Latin-1 would garble names such as "Película".
void writeNames(QXmlStreamWriter &writer, const Names &names)
{
    writer.writeStartElement(QStringLiteral("names"));
    const QList<QPair<const char *, const char *>> entries{
        {"en", names.en}, {"fr", names.fr}, {"de", names.de}, {"es", names.es}};
    for (const auto &entry : entries) {
        writer.writeStartElement(QStringLiteral("name"));
        writer.writeAttribute(QStringLiteral("lang"), QString::fromLatin1(entry.first));
        writer.writeCharacters(QString::fromUtf8(entry.second));
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

bool writeLocalize(const QString &folder, const ShippedGroup &group)
{
    // QSaveFile puts the file in place only on commit, so returning early or after a write error
    // leaves no localize.xml behind.
    QSaveFile file(folder + QStringLiteral("/localize.xml"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("looks"));
    writer.writeStartElement(QStringLiteral("group"));
    writeNames(writer, group.names);
    int order = 0;
    for (const ShippedLook &look : group.looks) {
        writer.writeStartElement(QStringLiteral("look"));
        writeNames(writer, look.names);
        writer.writeTextElement(QStringLiteral("filename"), QString::fromUtf8(look.file));
        // Counts from 0 within each group: in "Film", Film.cube gets 0, Faded.cube 1, Vintage.cube
        // 2 and Matte.cube 3.
        writer.writeTextElement(QStringLiteral("order"), QString::number(order++));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    // The writer's error state is tested first, so a document that failed midway is not committed.
    return !writer.hasError() && file.commit();
}

// Makes target from the groups' tables below sourceFolder, unless it exists.
bool installLibrary(const QString &sourceFolder, const QList<ShippedGroup> &groups, const QString &target)
{
    if (QFileInfo::exists(target))
        return true;
    const QString partial = target + QStringLiteral(".partial");
    // Clears what an interrupted run left behind. QFile::copy does not overwrite, so a leftover
    // table would make its copy fail.
    QDir(partial).removeRecursively();
    // mkpath also creates missing parent folders, so the looks folder need not exist yet. From
    // here on ok stays false after the first failure, and the remaining steps are skipped while
    // the loops run out.
    bool ok = QDir().mkpath(partial);
    for (const ShippedGroup &group : groups) {
        const QString folder = partial + QLatin1Char('/') + QString::fromLatin1(group.folder);
        ok = ok && QDir().mkpath(folder);
        for (const ShippedLook &look : group.looks) {
            const QString name = QString::fromUtf8(look.file);
            // For the corrective filters this copies, for example, input/Warming/85 Warming.cube
            // to Input.partial/Warming/85 Warming.cube.
            ok = ok && QFile::copy(sourceFolder + QLatin1Char('/') + QString::fromLatin1(group.folder) +
                                       QLatin1Char('/') + name,
                                   folder + QLatin1Char('/') + name);
        }
        ok = ok && writeLocalize(folder, group);
    }
    // The rename comes last because an existing target counts as installed on the next start.
    // After a failure the partial folder is removed and target stays absent, so the next call
    // tries again.
    if (!ok || !QDir().rename(partial, target)) {
        qWarning().noquote() << "installShippedLooks : the looks could not be installed in" << target;
        QDir(partial).removeRecursively();
        return false;
    }
    return true;
}

} // namespace

// Both results are stored before they are combined; joining the two calls with && would skip the
// second library when the first fails. cleanPath turns "looks//Output" into "looks/Output", so
// that ".partial" is appended to a tidy path.
bool installShippedLooks(const QString &lutFolder, const QString &looksFolder)
{
    // Each library on its own: a user's own Output folder does not keep the
    // corrective filters from arriving, nor the reverse.
    const bool output =
        installLibrary(lutFolder, outputGroups(), QDir::cleanPath(looksFolder + QStringLiteral("/Output")));
    const bool input = installLibrary(lutFolder + QStringLiteral("/input"), inputGroups(),
                                      QDir::cleanPath(looksFolder + QStringLiteral("/Input")));
    return output && input;
}
