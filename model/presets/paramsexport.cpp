/*
 * Turns a preset's parameters into export text: 7.x statements in C++ syntax, the same in C#
 * syntax, then a flat key=value list for the 6.1 interface. Each form passes the parameters
 * through apiGatedParams, writes from the gated copy and puts a warning on top when that call
 * returns false for the base layer. The 7.x text is driven by Statement tables, which
 * writeStatement resolves against the field table and appends to an Api7Text; the 6.1 text is
 * spelled out key by key. Table order is output order, so moving a row moves its line.
 */
#include "model/presets/paramsexport.h"

#include "model/params/qvekparams.h"
#include "model/presets/paramsgating.h"
#include "model/presets/preset.h"

#include <cstdint>
#include <cstring>

namespace
{

// Written in place of a look's identifier while its switch is off, so the statement keeps its
// shape and only the digits change.
const char *const kZeroId = "00000000000000000000000000000000";

QString b(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Two decimals with no suffix: 0.5 gives "0.50". The 7.x text adds its "f" in setFloat, while the
// 6.1 text mostly uses the bare number.
QString f42(double value)
{
    return QString::asprintf("%4.2f", value);
}

// Eight decimals, used for the mask geometry: 0.5 gives "0.50000000". The caller adds the "f".
QString f8(double value)
{
    return QString::asprintf("%.8f", value);
}

QString n(int value)
{
    return QString::number(value);
}

// Enumerator names; a value outside the list writes its number.
QString pick(int value, std::initializer_list<const char *> names)
{
    // The names must stand in the order of the values they label, from 0 without gaps. With four
    // names, 2 gives the third name, while 7 and -1 give "7" and "-1".
    if (value >= 0 && value < static_cast<int>(names.size()))
        return QLatin1String(names.begin()[value]);
    return QString::number(value);
}

QString tintMode(int v)
{
    return pick(v, {"TINTCORRECT_AGGRESSIVE", "TINTCORRECT_DEFAULT", "TINTCORRECT_CONSERVATIVE",
                    "TINTCORRECT_STRONGEST"});
}

// The stored bias counts only while the skin depth switch is on; when it is off the result is
// BIAS_NONE whatever skinDepthBias holds. Both the 6.1 and the 7.x text take the name from here.
QString biasMode(const VEKParams &g)
{
    if (!g.skinDepthOn)
        return QStringLiteral("BIAS_NONE");
    return pick(g.skinDepthBias, {"BIAS_NONE", "BIAS_ASIAN_PREFERENCE", "BIAS_AVERAGE_PREFERENCE",
                                  "BIAS_BRIGHTER_PREFERENCE"});
}

QString catchlight61(const VEKParams &g)
{
    // Rescales a 0 to 100 level to 0 to 255: 100 gives "255", 50 gives "127.5" and a switched-off
    // level gives "0". The 'g' format drops trailing zeros, so whole results have no decimal
    // point.
    const double level = g.fbCatchlightOn ? static_cast<double>(g.fbCatchlight) * 255.0 / 100.0 : 0.0;
    return QString::number(level, 'g', 6);
}

QString lutHex(const LutId &id, bool on)
{
    return on ? QString::fromLatin1(guidToHex(id)) : QLatin1String(kZeroId);
}

// Builds the 7.x statements in one of its two syntaxes.
class Api7Text
{
  public:
    // The syntax is chosen once, here, and fixes the prefix for every statement that follows.
    // Callers that need other differences, such as typed enumerators or layer0 against layer[0],
    // ask member().
    explicit Api7Text(bool memberSyntax)
        : m_member(memberSyntax),
          m_prefix(memberSyntax ? QStringLiteral("Vek.m_Param.") : QStringLiteral("param."))
    {
    }

    // Appends the text untouched: no prefix, no semicolon and no line break. Headings and lines
    // that already carry their full path go through here.
    void raw(const QString &text) { m_text += text; }
    // prefix + key + value + ";\n"
    void set(const QString &key, const QString &value)
    {
        // The key must bring its own "=", since nothing is put between key and value. In C++
        // syntax "core.bEnabled=" with "true" becomes "param.core.bEnabled=true;".
        m_text += m_prefix + key + value + QLatin1String(";\n");
    }
    // A float statement in the "%4.2f" form with the "f" suffix.
    void setFloat(const QString &key, double value)
    {
        m_text += m_prefix + key + f42(value) + QLatin1String("f;\n");
    }
    // Identifiers are character arrays in the C++ text, which cannot be assigned, hence strcpy
    // there and a plain string assignment in the C# text. Unlike set, this adds no prefix: the
    // path must be complete, because layer looks pass a path that already contains the layer.
    void lut(const QString &path, const QString &hex)
    {
        if (m_member)
            m_text += path + QLatin1String(" = \"") + hex + QLatin1String("\";\n");
        else
            m_text += QLatin1String("strcpy(") + path + QLatin1String(",\"") + hex + QLatin1String("\");\n");
    }

    bool member() const { return m_member; }
    const QString &prefix() const { return m_prefix; }
    QString text() const { return m_text; }

  private:
    bool m_member;
    QString m_prefix;
    QString m_text;
};

// How one statement of the 7.x text writes its field; the key is always the
// field's engine name from the field table.
enum class Form : std::uint8_t {
    Bool,      // true or false; with a gate, true only while the gate is on too
    Int,       // the number; with a gate, 0 while the gate is off
    Float,     // "%4.2f" and "f"; with a gate, "0.0f" while the gate is off
    Hundredth, // an int level written as the fraction level / 100, as Float
    Percent,   // a fraction written as whole hundredths, truncated
    Lut,       // the identifier's hex digits; with a gate, zeros while it is off
    Bare,      // "key=value;" without the structure prefix
    Text,      // the value text of a function (enumerators, derived switches)
};

using TextOf = QString (*)(const VEKParams &g, bool member);

// One row of the 7.x text. A row with a field takes its key from the field table and needs text
// only for Form::Text; a row without a field needs both key and text, and its form is not looked
// at. The gate works for Bool, Int, Float, Hundredth and Lut; Percent, Bare and Text write their
// value without it.
struct Statement {
    const char *field; // the field written; nullptr for a derived switch
    Form form;
    const char *gate = nullptr;   // the switch the value counts under
    TextOf text = nullptr;        // Form::Text
    const char *key = nullptr;    // the key of a derived switch (no field of its own)
    const char *before = nullptr; // heading written before the statement
};

// The enumerator as the C++ text writes it, or with its type in the C# text.
QString typed(bool member, const char *type, const QString &name)
{
    // For example the tint method 1 becomes TINTCORRECT_DEFAULT in the C++ text and
    // TINTCORRECTION.TINTCORRECT_DEFAULT in the C# text. The type argument must end with its dot.
    return member ? QLatin1String(type) + name : name;
}

// The engine text has one master switch for the core block, which the record does not store, so it
// is derived: true as soon as one of these nine switches is on. A new core feature with its own
// switch has to be added here to count. The unnamed parameter only keeps the signature that TextOf
// asks for.
QString coreEnabled(const VEKParams &g, bool)
{
    return b(g.tintOn || g.exposureOn || g.contrastOn || g.TCCOn || g.DCFOn || g.sharpenOn ||
             g.lightDiffusionOn || g.skinToneCorrectionOn || g.skinDepthOn);
}

QString tintModeText(const VEKParams &g, bool member)
{
    return typed(member, "TINTCORRECTION.", tintMode(g.tintMethod));
}

QString aggressivenessText(const VEKParams &g, bool member)
{
    // The two syntaxes separate type and value differently, a dot against an underscore, so typed
    // cannot build one from the other and each has its own list. Both lists must keep the same
    // order.
    return member ? pick(g.aggressive, {"AGGRESSIVENESS.CONSERVATIVE", "AGGRESSIVENESS.MODERATE",
                                        "AGGRESSIVENESS.AGGRESSIVE"})
                  : pick(g.aggressive, {"AGGRESSIVENESS_CONSERVATIVE", "AGGRESSIVENESS_MODERATE",
                                        "AGGRESSIVENESS_AGGRESSIVE"});
}

QString contrastModeText(const VEKParams &g, bool member)
{
    // Only 0 selects HIGH_CONTRAST; every other stored mode is written as HIGH_DEFINITION. The 6.1
    // text uses the same split.
    return typed(member, "CONTRASTMODE.",
                 QLatin1String(g.contrastMode == 0 ? "HIGH_CONTRAST" : "HIGH_DEFINITION"));
}

// The engine interface of this text takes the black enhancement at its fixed level.
QString blackEnhancementText(const VEKParams &, bool)
{
    // The field's stored value is not read; its table row only supplies the key and the position.
    // The 6.1 text writes the same fixed 12.
    return QStringLiteral("12");
}

QString biasModeText(const VEKParams &g, bool member)
{
    return typed(member, "BIASMODE.", biasMode(g));
}

QString dcfModeText(const VEKParams &g, bool member)
{
    // The C# and C++ names differ in more than their type prefix, so both are written out in full.
    // Any value but 0 counts as vivid.
    return member ? QLatin1String(g.DCF == 0 ? "DCFMODE.FIDELITY_STANDARD" : "DCFMODE.FIDELITY_VIVID")
                  : QLatin1String(g.DCF == 0 ? "DCF_STANDARD" : "DCF_VIVID");
}

QString dynamicRangeText(const VEKParams &g, bool)
{
    // Three cases: mode 1 follows the exposure and contrast switches and is true when either is
    // on, mode 2 is false, and every other mode, 0 included, is true. With mode 1, exposure off
    // and contrast on, the result is "true".
    return b(g.iDynamicRangeMode == 1 ? (g.exposureOn || g.contrastOn) : g.iDynamicRangeMode != 2);
}

QString redeyeText(const VEKParams &g, bool)
{
    return b(g.redeye == 1);
}

QString faceEnabledText(const VEKParams &g, bool)
{
    // Derived like the core switch, but the decision is left to faceFeaturesActive, which sees the
    // gated copy of the parameters.
    return b(faceFeaturesActive(g));
}

// Shared by skin smoothing and skin toning, whose modes use the same two names: 0 is the face,
// anything else the body.
QString skinModeText(int mode, bool member)
{
    return typed(member, "SKINMODE.", QLatin1String(mode != 0 ? "SKINMODE_BODY" : "SKINMODE_FACE"));
}

QString smoothModeText(const VEKParams &g, bool member)
{
    return skinModeText(g.fbSmoothMode, member);
}

QString smoothTypeText(const VEKParams &g, bool member)
{
    // Values 0 and 1 have their own names and every other value falls to the strongest one listed,
    // SUPERSMOOTH, so no number is ever written for this key.
    return typed(member, "SKINSMOOTHTYPE.",
                 QLatin1String(g.fbSmoothType == 0   ? "SKINSMOOTHTYPE_SUBTLE"
                               : g.fbSmoothType == 1 ? "SKINSMOOTHTYPE_DEFAULT"
                                                     : "SKINSMOOTHTYPE_SUPERSMOOTH"));
}

QString skinToningModeText(const VEKParams &g, bool member)
{
    return skinModeText(g.fbSkinToningMode, member);
}

QString skinToningTypeText(const VEKParams &g, bool member)
{
    // The range test keeps pick from writing a bare number: 0 to 3 take the listed names, and
    // anything else, such as 4 or -1, is written as FOUNDATION.
    return typed(member, "SKINTONINGTYPE.",
                 g.fbSkinToningType >= 0 && g.fbSkinToningType <= 3
                     ? pick(g.fbSkinToningType, {"SKINTONINGTYPE_WHITE", "SKINTONINGTYPE_PALE",
                                                 "SKINTONINGTYPE_WARM", "SKINTONINGTYPE_TAN"})
                     : QStringLiteral("SKINTONINGTYPE_FOUNDATION"));
}

QString lipSharpenTypeText(const VEKParams &g, bool member)
{
    return typed(member, "LIPSHARPENTYPE.",
                 QLatin1String(g.fbLipSharpType == 0   ? "LIPSHARPENTYPE_FINE"
                               : g.fbLipSharpType == 1 ? "LIPSHARPENTYPE_MEDIUM"
                                                       : "LIPSHARPENTYPE_COARSE"));
}

// Written just before fb.bEnabled through that row's before member. The lines start with a
// semicolon to stand as remarks in the exported text.
const char *const kFaceHeading =
    "\n; VEKFBPARAM\n"
    "; Using auto config. Parameters are applied as a correction to automatically calculated "
    "recommended values for each detected face\n"
    "; Parameter value 50 corresponds to a recommended value, values below and over are "
    "linearly mapped\n"
    "; Exception: iCatchLight uses absolute parameter value\n"
    "\n";

// The statements of layer 0 in the order of the engine interface's text.
// clang-format off
const Statement kLayerZero[] = {
    {nullptr,                       Form::Text,      nullptr,              coreEnabled,          "core.bEnabled", "; VEKCOREPARAM\n"},
    {"tintOn",                      Form::Bool},
    {"tintMethod",                  Form::Text,      nullptr,              tintModeText},
    {"tintScale",                   Form::Float},
    {"TCCOn",                       Form::Bool},
    {"TCC",                         Form::Int},
    {"ASSOn",                       Form::Bool,      "exposureOn"},
    {"aggressive",                  Form::Text,      nullptr,              aggressivenessText},
    {"governor",                    Form::Int},
    {"strength",                    Form::Int,       "exposureOn"},
    {"contrastOn",                  Form::Bool},
    {"contrast",                    Form::Percent},
    {"contrastMode",                Form::Text,      nullptr,              contrastModeText},
    {"iBlackEnhance",               Form::Text,      nullptr,              blackEnhancementText},
    {"skinDepthBias",               Form::Text,      nullptr,              biasModeText},
    {"skinDepth",                   Form::Hundredth, "skinDepthOn"},
    {"sharpenOn",                   Form::Bool},
    {"shrp_scal_1",                 Form::Float,     "sharpenOn"},
    {"skinToneCorrectionOn",        Form::Bool},
    {"skinToneScale",               Form::Float,     "skinToneCorrectionOn"},
    {"DCFOn",                       Form::Bool},
    {"DCF",                         Form::Text,      nullptr,              dcfModeText},
    {"iFidelity",                   Form::Hundredth},
    {"lightDiffusionOn",            Form::Bool},
    {"iLightDiffusion",             Form::Hundredth},
    {"bFAE",                        Form::Bool},
    {"iDynamicRangeMode",           Form::Text,      nullptr,              dynamicRangeText},
    {"noiseRemovalOn",              Form::Bool,      nullptr,              nullptr,              nullptr, "\n; VEKNRPARAM\n"},
    {"presetNumber",                Form::Int},
    {"noiseStrength",               Form::Int},
    {"noiseDetail",                 Form::Int},
    {"lxOpacity",                   Form::Bare,      nullptr,              nullptr,              nullptr, "\n"},
    {"redeye",                      Form::Text,      nullptr,              redeyeText,           nullptr,
     "; NOTE: iOpacity defines fading applied to Lumetta Core and Noise processing in Tessaro\n\n; VEKREPARAM\n"},
    {nullptr,                       Form::Text,      nullptr,              faceEnabledText,      "fb.bEnabled", kFaceHeading},
    {"fbSmoothOn",                  Form::Bool},
    {"fbSmooth",                    Form::Int,       "fbSmoothOn"},
    {"fbSmoothMode",                Form::Text,      nullptr,              smoothModeText},
    {"fbSmoothType",                Form::Text,      nullptr,              smoothTypeText},
    {"fbEyeEnlargeOn",              Form::Bool},
    {"fbEyeEnlarge",                Form::Int,       "fbEyeEnlargeOn"},
    {"fbEyeEnhanceOn",              Form::Bool},
    {"fbEyeEnhance",                Form::Int,       "fbEyeEnhanceOn"},
    {"fbEyeCirclesOn",              Form::Bool},
    {"fbEyeCircles",                Form::Int,       "fbEyeCirclesOn"},
    {"fbTeethOn",                   Form::Bool},
    {"fbTeeth",                     Form::Int,       "fbTeethOn"},
    {"fbBlemishOn",                 Form::Bool},
    {"fbBlemish",                   Form::Int,       "fbBlemishOn"},
    {"fbFaceSlimOn",                Form::Bool},
    {"fbFaceSlim",                  Form::Int,       "fbFaceSlimOn"},
    {"fbDeflashOn",                 Form::Bool},
    {"fbDeflash",                   Form::Int,       "fbDeflashOn"},
    {"fbCatchlightOn",              Form::Bool},
    {"fbCatchlight",                Form::Int,       "fbCatchlightOn"},
    {"fbCatchlightMode",            Form::Int},
    {"fbSkinToningOn",              Form::Bool},
    {"fbSkinToning",                Form::Int,       "fbSkinToningOn"},
    {"fbSkinToningMode",            Form::Text,      nullptr,              skinToningModeText},
    {"fbSkinToningType",            Form::Text,      nullptr,              skinToningTypeText},
    {"fbLipSharpOn",                Form::Bool},
    {"fbLipSharp",                  Form::Int,       "fbLipSharpOn"},
    {"fbLipSharpType",              Form::Text,      nullptr,              lipSharpenTypeText},
    {"fbBlushOn",                   Form::Bool},
    {"fbBlush",                     Form::Int,       "fbBlushOn"},
    {"bPreprocessEV",               Form::Bool,      nullptr,              nullptr,              nullptr, "\n[LXC V3 ADDITIONS]\n\n"},
    {"iPreprocessEV",               Form::Int,       "bPreprocessEV"},
    {"iNeutralDensity",             Form::Int,       "bNeutralDensity"},
    {"iBuiltinOutLutVibrancy",      Form::Int,       "bBuiltinOutLutVibrancy"},
    {"inLUT",                       Form::Lut,       "binLUT"},
    {"iInLUTstrength",              Form::Int,       "binLUT"},
    {"guidBuiltinInlutSky",         Form::Lut,       "bBuiltinInLutSky"},
    {"iBuiltinInLutSky",            Form::Int,       "bBuiltinInLutSky"},
    {"guidBuiltinInlutFoliageGreen", Form::Lut,      "bBuiltinInLutFoliage"},
    {"iBuiltinInLutFoliageGreen",   Form::Int,       "bBuiltinInLutFoliage"},
    {"guidBuiltinInlutFoliageBrown", Form::Lut,      "bBuiltinInLutFoliage"},
    {"iBuiltinInLutFoliageBrown",   Form::Int,       "bBuiltinInLutFoliage"},
    {"outLUT",                      Form::Lut,       "boutLUT"},
    {"iOutLUTstrength",             Form::Int,       "boutLUT"},
};

// The looks that the first two layers of the graduated filter carry.
const Statement kLayerLooks[] = {
    {"guidBuiltinInlutSky",          Form::Lut, "bBuiltinInLutSky"},
    {"iBuiltinInLutSky",             Form::Int, "bBuiltinInLutSky"},
    {"guidBuiltinInlutFoliageGreen", Form::Lut, "bBuiltinInLutFoliage"},
    {"iBuiltinInLutFoliageGreen",    Form::Int, "bBuiltinInLutFoliage"},
    {"guidBuiltinInlutFoliageBrown", Form::Lut, "bBuiltinInLutFoliage"},
    {"iBuiltinInLutFoliageBrown",    Form::Int, "bBuiltinInLutFoliage"},
};
// clang-format on

template <typename T> T fieldValue(const VEKParams &g, const VekFieldInfo &field)
{
    // Copies the bytes at the field's offset instead of casting the pointer, so neither alignment
    // nor aliasing rules are touched. T must be the type the record really stores there: nothing
    // here checks it, and a wider type would read into the neighbouring field.
    T value{};
    std::memcpy(&value, reinterpret_cast<const char *>(&g) + field.offset, sizeof value);
    return value;
}

const VekFieldInfo &fieldNamed(const char *name)
{
    // The tables refer to fields by member name, so renaming a field means renaming its rows too.
    // The assertion stops on a name the field table does not know, in builds that have assertions
    // enabled, and prints that name.
    const VekFieldInfo *field = vekParamsField(name);
    Q_ASSERT_X(field, "paramsexport", name);
    return *field;
}

// The number a field holds, whatever its stored type.
double numberOf(const VEKParams &g, const VekFieldInfo &field)
{
    // Lets a Float row name a field of any numeric type without knowing how it is stored. A field
    // that is not a number, such as a look's identifier, gives 0.
    switch (field.type) {
    case VekFieldType::Bool:
        return fieldValue<bool>(g, field) ? 1.0 : 0.0;
    case VekFieldType::Int:
        return fieldValue<int>(g, field);
    case VekFieldType::Float:
        return static_cast<double>(fieldValue<float>(g, field));
    default:
        return 0.0;
    }
}

void writeStatement(Api7Text &out, const VEKParams &g, const Statement &s)
{
    // Comes before the split below because rows without a field have headings too: both
    // core.bEnabled and fb.bEnabled open a block.
    if (s.before)
        out.raw(QLatin1String(s.before));
    if (!s.field) {
        // A derived switch has no entry in the field table, so it must be finished before the
        // lookup of s.field, which needs a name.
        out.set(QLatin1String(s.key) + QLatin1Char('='), s.text(g, out.member()));
        return;
    }
    const VekFieldInfo &field = fieldNamed(s.field);
    const QString key = QLatin1String(field.engineName) + QLatin1Char('=');
    // A row without a gate counts as on. The gate is read as bool, so it must name a switch and
    // not a level.
    const bool on = !s.gate || fieldValue<bool>(g, fieldNamed(s.gate));
    switch (s.form) {
    case Form::Bool:
        // The switch itself is combined with its gate: ASSOn is written as true only if exposureOn
        // is true as well.
        out.set(key, b(on && fieldValue<bool>(g, field)));
        break;
    case Form::Int:
        out.set(key, n(on ? fieldValue<int>(g, field) : 0));
        break;
    case Form::Float:
    case Form::Hundredth: {
        // Goes through set because setFloat would write "0.00f"; the switched-off value has one
        // decimal.
        if (!on) {
            out.set(key, QStringLiteral("0.0f"));
            break;
        }
        // A Hundredth row is stored as a whole level and must name an int field, which is read
        // directly: 35 becomes 0.35 and is written as "0.35f". Dividing by 100.0 keeps the
        // fraction that an int division would lose.
        const double value = s.form == Form::Float ? numberOf(g, field) : fieldValue<int>(g, field) / 100.0;
        out.setFloat(key, value);
        break;
    }
    case Form::Percent:
        // The cast cuts towards zero and does not round: 0.256 gives 25. The 6.1 text writes the
        // same contrast as a fraction, 0.26.
        out.set(key, n(static_cast<int>(fieldValue<float>(g, field) * 100.0f)));
        break;
    case Form::Lut:
        // The prefix is joined here because lut expects a whole path. An identifier under a
        // switched-off gate is still written, as zeros.
        out.lut(out.prefix() + QLatin1String(field.engineName), lutHex(fieldValue<LutId>(g, field), on));
        break;
    case Form::Bare:
        // Opacity is a setting outside the parameter structure, so its key stands without the
        // prefix but keeps the semicolon.
        out.raw(key + n(fieldValue<int>(g, field)) + QLatin1String(";\n"));
        break;
    case Form::Text:
        out.set(key, s.text(g, out.member()));
        break;
    }
}

void writeLayerZero(Api7Text &out, const VEKParams &g)
{
    for (const Statement &s : kLayerZero)
        writeStatement(out, g, s);
}

// Writes one graduated filter layer with its mask. The index is the number used in the text, one
// less than the layer's number in the correction, and g must already be gated by the caller.
void writeLayerSection(Api7Text &out, int index, const VEKParams &g, const VEKLayerMask &mask)
{
    // The brackets around the choice matter: arg applies to whichever pattern was picked. Index 0
    // gives "Vek.m_Param.layer0" in C# and "param.layer[0]" in C++. Neither ends with a dot, so
    // the lines below add one or get it from the key.
    const QString L =
        out.prefix() + (out.member() ? QStringLiteral("layer%1") : QStringLiteral("layer[%1]")).arg(index);
    const QString M =
        out.prefix() + (out.member() ? QStringLiteral("mask%1") : QStringLiteral("mask[%1]")).arg(index);
    // A disabled layer is still written in full, with its levels and geometry. Only the heading
    // and the mask type tell the reader that it does not count.
    const bool enabled = g.bGroupFinishing;
    out.raw(QStringLiteral("\n;This layer is %1\n\n")
                .arg(enabled ? QStringLiteral("ENABLED")
                             : QStringLiteral("DISABLED.  Ignore this set of params if you wish")));
    // The finishing levels in record order, keyed by their own names.
    const VekFieldInfo *fields = vekParamsFields();
    for (int i = 0; i < vekParamsFieldCount(); ++i) {
        const VekFieldInfo &field = fields[i];
        // Lines come from the field table, so a new int field in this group appears in the export
        // without a change here. Fields of other types are passed over, since the value is read as
        // int.
        if (field.group == VekGroup::Finishing && field.type == VekFieldType::Int)
            out.raw(L + QLatin1Char('.') + QLatin1String(field.name) + QLatin1Char('=') +
                    n(fieldValue<int>(g, field)) + QLatin1String(";\n"));
    }
    // The first two layers carry the sky and foliage looks, keyed as in layer 0
    // without its "v3" part.
    if (index < 2) {
        for (const Statement &s : kLayerLooks) {
            const VekFieldInfo &field = fieldNamed(s.field);
            // The first two characters of the engine name are dropped and the rest follows L
            // directly, with no separator added. A look added to kLayerLooks must therefore have
            // an engine name that still reads correctly after that cut.
            const QString key = L + QLatin1String(field.engineName).mid(2);
            const bool on = fieldValue<bool>(g, fieldNamed(s.gate));
            // Every row that is not a Lut is written as an int here, so kLayerLooks may hold only
            // these two forms, and each row needs a gate.
            if (s.form == Form::Lut)
                out.lut(key, lutHex(fieldValue<LutId>(g, field), on));
            else
                out.raw(key + QLatin1Char('=') + n(on ? fieldValue<int>(g, field) : 0) +
                        QLatin1String(";\n"));
        }
    }
    const QString typePrefix = out.member() ? QStringLiteral("VEKCORE_MASK_TYPE.VEKCORE_") : QString();
    // A disabled layer gets MASK_NONE whatever shape it stores, and this test comes first so that
    // it also covers shapes outside the known range.
    if (mask.type == MASK_NONE || !enabled) {
        out.raw(M + QLatin1String(".type=") + typePrefix + QLatin1String("MASK_NONE;\n"));
    } else if (mask.type >= MASK_ALL && mask.type <= MASK_ROUNDRECT) {
        // pick indexes by value, so the names must follow the numbering of the mask types.
        // MASK_NONE cannot reach this branch but has to stay in the list, or every later name
        // would move by one.
        const QString type = pick(
            mask.type, {"MASK_NONE", "MASK_ALL", "MASK_RADIAL", "MASK_TOP", "MASK_BOTTOM", "MASK_ROUNDRECT"});
        out.raw(M + QLatin1String(".type=") + typePrefix + type + QLatin1String(";\n"));
    } // an unknown shape writes no type line
    const std::pair<const char *, float> geometry[] = {
        {".centerX=", mask.centerX}, {".centerY=", mask.centerY},
        {".width=", mask.width},     {".height=", mask.height},
        {".radius=", mask.radius},   {".feather=", mask.feather},
        {".angle=", mask.angle},     {".transparency=", mask.transparency},
    };
    // All eight values are written for every mask type, even MASK_NONE, so the layer sections keep
    // the same set of geometry lines.
    for (const auto &row : geometry)
        out.raw(M + QLatin1String(row.first) + f8(static_cast<double>(row.second)) + QLatin1String("f;\n"));
    out.raw(M + QLatin1String(".invert=") + b(mask.invert) + QLatin1String(";\n"));
}

} // namespace

// Builds the flat 6.1 list: one key=value per line, without prefix or semicolon. This interface
// has no separate switch for many levels, so a feature that is off is expressed by a level of 0.
QString exportParamsApi61(const VEKParams &params)
{
    VEKParams g;
    // Fills g with the parameters as the API can express them. Everything below must read g and
    // not params, or values held back by the gating would reach the text.
    const bool plain = apiGatedParams(g, params);
    QString t;
    // Appends name, value and a line break. The name must contain its "=", as with Api7Text::set.
    auto key = [&t](const char *name, const QString &value) {
        t += QLatin1String(name) + value + QLatin1Char('\n');
    };
    if (!plain)
        t +=
            QLatin1String("[Warning: original preset contains parameters not available through VEK API]\n\n");
    t += QLatin1String("[API v.6.1]\n");
    key("bTintCorrection=", b(g.tintOn));
    key("eTintMethod=", tintMode(g.tintMethod));
    key("fTintScale=", f42(static_cast<double>(g.tintScale)));
    key("bVibrancy=", b(g.TCCOn));
    key("iVibrancy=", n(g.TCC));
    // Same rule as the ASSOn row of the 7.x table: the switch counts only while exposure is on,
    // and the strength below drops to 0 with it. The two places must be changed together.
    key("bASS=", b(g.exposureOn && g.ASSOn));
    key("eAggressive=", pick(g.aggressive, {"AGGRESSIVENESS_CONSERVATIVE", "AGGRESSIVENESS_MODERATE",
                                            "AGGRESSIVENESS_AGGRESSIVE"}));
    key("iGovernor=", n(g.governor));
    key("piExposureStrength=", n(g.exposureOn ? g.strength : 0));
    key("bDepth=", b(g.contrastOn));
    // Written as the stored fraction, so 0.25 gives "0.25" here and 25 in the 7.x text.
    key("fDepth=", f42(static_cast<double>(g.contrast)));
    key("eDepthMode=", QLatin1String(g.contrastMode == 0 ? "HIGH_CONTRAST" : "HIGH_DEFINITION"));
    t += QLatin1String("iBlackEnhance=12\n");
    key("eBias=", biasMode(g));
    // The level is stored in hundredths, so 35 gives "0.35". When the switch is off the text is
    // "0.0", and biasMode gives BIAS_NONE at the same time.
    key("fBiasScale=", g.skinDepthOn ? f42(g.skinDepth / 100.0) : QStringLiteral("0.0"));
    key("bSharpen=", b(g.sharpenOn));
    key("fSharpen=", g.sharpenOn ? f42(static_cast<double>(g.shrp_scal_1)) : QStringLiteral("0.0"));
    key("bSkinToneCorr=", b(g.skinToneCorrectionOn));
    t += QLatin1String("eSkinToneVersion=SKINTONE_VER1\n");
    // The only number of this list with an "f" suffix; it is added after the choice so that the
    // switched-off "0.0" gets it too.
    key("fSkinToneScale=",
        (g.skinToneCorrectionOn ? f42(static_cast<double>(g.skinToneScale)) : QStringLiteral("0.0")) +
            QLatin1Char('f'));
    key("bFidelity=", b(g.DCFOn));
    key("eFidelityMode=", QLatin1String(g.DCF == 0 ? "DCF_STANDARD" : "DCF_VIVID"));
    key("bLightDiffusion=", b(g.lightDiffusionOn));
    t += QLatin1Char('\n');
    key("bNoiseRemoval=", b(g.noiseRemovalOn));
    key("iPreset=", n(g.presetNumber));
    key("iStrengthOffset=", n(g.noiseStrength));
    key("iDetailOffset=", n(g.noiseDetail));
    t += QLatin1String("; iSensitivity=<auto from preset>\n"
                       "; iISO=<value from EXIF>\n"
                       "; pCameraModel=<value from EXIF>\n\n"
                       "\n");
    key("iOpacity=", n(g.lxOpacity));
    t += QLatin1Char('\n');
    // Reduces the stored value to 0 or 1: only 1 counts as on, as in redeyeText.
    key("eRedEye=", n(g.redeye == 1 ? 1 : 0));
    t += QLatin1String(
        "\n"
        "; SFB API v 2.0\n"
        "; Using auto config. Parameters are applied as a correction to recommended values for each "
        "detected face suing SFB Engine's GetRecommendedConfigurations()\n"
        "; Parameter value 50 corresponds to a recommended value, values below and over are linearly "
        "mapped\n"
        "; Exception: cacthlightLevel uses absolute parameter value\n");
    key("catchlightLevel=", catchlight61(g));
    // The face levels have no switch of their own in this list, so each is written as 0 while its
    // switch is off and as the stored level otherwise.
    key("eyeCirclesLevel=", n(g.fbEyeCirclesOn ? g.fbEyeCircles : 0));
    key("eyesEnhancementLevel=", n(g.fbEyeEnhanceOn ? g.fbEyeEnhance : 0));
    key("eyesEnlargementLevel=", n(g.fbEyeEnlargeOn ? g.fbEyeEnlarge : 0));
    key("faceSlimmingLevel=", n(g.fbFaceSlimOn ? g.fbFaceSlim : 0));
    key("skinSmoothingLevel=", n(g.fbSmoothOn ? g.fbSmooth : 0));
    key("teethWhiteningLevel=", n(g.fbTeethOn ? g.fbTeeth : 0));
    key("blemishLevel=", n(g.fbBlemishOn ? g.fbBlemish : 0));
    key("deflashLevel=", n(g.fbDeflashOn ? g.fbDeflash : 0));
    t += QLatin1String("skinToningLevel=0\n"
                       "eyelinerLevel=0\n"
                       "skinToningLevel=0\n"
                       "skinSmoothingType=SFB_SKIN_SMOOTHING_EVEN\n");
    return t;
}

// Writes one complete 7.x text; the file needs two calls, one for each syntax. Layer 0 gives the
// main block, and the layers after it give up to three numbered sections.
QString exportParamsApi7(const QVEKParams &params, bool memberSyntax)
{
    VEKParams g;
    // Only layer 0 decides about the warning; the results for the further layers are not used. The
    // warning has to come before the version heading, so the gating runs first.
    const bool plain = apiGatedParams(g, params.layerParams(0));
    Api7Text out(memberSyntax);
    if (!plain)
        out.raw(QStringLiteral(
            "[Warning: original preset contains parameters not available in v.7 VEK API]\n\n"));
    out.raw(QStringLiteral("[API v.7.x with 8.0 additions]\n"));
    out.raw(memberSyntax ? QStringLiteral("C# version\n") : QStringLiteral("C++ version\n"));
    writeLayerZero(out, g);
    // The layer sections number the layers from 0 (layer 1 of the correction).
    for (int index = 0; index < 3 && index + 1 < params.layerCount(); ++index) {
        // A fresh record for each pass, so nothing of the previous layer can carry over. With four
        // layers in the correction this writes sections 0 to 2 from layers 1 to 3; with a single
        // layer the loop does not run.
        VEKParams layer;
        apiGatedParams(layer, params.layerParams(index + 1));
        writeLayerSection(out, index, layer, params.layerMask(index + 1));
    }
    return out.text();
}

QByteArray parameterExportFileContent(const Preset &preset)
{
    // Both preset.params() and preset.layerParams(0) are dereferenced without a check, so the
    // preset must have its parameters in place before it is exported.
    QString text = exportParamsApi7(*preset.params(), false);
    text += QLatin1Char('\n');
    text += exportParamsApi7(*preset.params(), true);
    text += QLatin1Char('\n');
    text += exportParamsApi61(*preset.layerParams(0));
    text += QLatin1String("\n\n"); // the stream ends its last line with one more
    // Done once, on the finished text, so every function above must write plain "\n". A "\r\n"
    // written earlier would end up with a doubled carriage return.
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    // Characters outside Latin-1 cannot be kept by this conversion, so anything added to the text
    // should stay within that set.
    return text.toLatin1();
}
