/*
 * Expands the field table with a different macro for each job: layout checks, run-time rows and
 * whole-block operations. The rows in kFields let callers reach a member by name and byte offset.
 * A group's derived state is worked out from the fields it gates, and initDefaultParams copies
 * that state into the group switches, so the fields must be written first. paramsEqual reads those
 * stored switches, not the derived state.
 */
#include "model/params/vekparams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace
{

template <typename T> constexpr VekFieldType fieldTypeOf();
template <> constexpr VekFieldType fieldTypeOf<bool>()
{
    return VekFieldType::Bool;
}
template <> constexpr VekFieldType fieldTypeOf<int>()
{
    return VekFieldType::Int;
}
template <> constexpr VekFieldType fieldTypeOf<float>()
{
    return VekFieldType::Float;
}
template <> constexpr VekFieldType fieldTypeOf<VekArgb>()
{
    return VekFieldType::Argb;
}
template <> constexpr VekFieldType fieldTypeOf<LutId>()
{
    return VekFieldType::Lut;
}

// Where each field must lie: packed in order, each at the next multiple of its
// own alignment. This pins the record to the widths and order of the table.
constexpr std::size_t expectedOffsets[] = {
#define VEKPARAMS_SIZEOF(name, type, ...) sizeof(type),
    VEKPARAMS_FIELDS(VEKPARAMS_SIZEOF)
#undef VEKPARAMS_SIZEOF
};
constexpr std::size_t expectedAligns[] = {
#define VEKPARAMS_ALIGNOF(name, type, ...) alignof(type),
    VEKPARAMS_FIELDS(VEKPARAMS_ALIGNOF)
#undef VEKPARAMS_ALIGNOF
};
constexpr std::size_t kFieldCount = sizeof(expectedOffsets) / sizeof(expectedOffsets[0]);
static_assert(kFieldCount == 142, "the parameter block has 142 fields");

// Rounds up to each field's alignment before adding its size; expectedOffsets holds the sizes. For
// tintMethod, two bools give offset 2, and (2 + 3) / 4 * 4 puts the int at 4.
constexpr std::size_t packedOffset(std::size_t index)
{
    std::size_t offset = 0;
    for (std::size_t i = 0; i < index; ++i) {
        offset = (offset + expectedAligns[i] - 1) / expectedAligns[i] * expectedAligns[i];
        offset += expectedOffsets[i];
    }
    return (offset + expectedAligns[index] - 1) / expectedAligns[index] * expectedAligns[index];
}

enum FieldIndex : std::size_t {
#define VEKPARAMS_INDEX(name, ...) idx_##name,
    VEKPARAMS_FIELDS(VEKPARAMS_INDEX)
#undef VEKPARAMS_INDEX
};

// The range column is pasted after VekRange::, so every range in the table must be a constant
// expression.
#define VEKPARAMS_CHECK(name, type, def, group, compare, range, xml, engine, label)                          \
    static_assert(offsetof(VEKParams, name) == packedOffset(idx_##name), "field " #name " is out of place"); \
    static_assert(!VekRange::range.ranged || std::is_same<type, int>::value ||                               \
                      std::is_same<type, float>::value,                                                      \
                  "only numbers have a range: " #name);                                                      \
    static_assert(VekRange::range.ranged || VekRange::range.strength == VekRange::None,                      \
                  "a level the strength moves needs its range: " #name);                                     \
    static_assert(!VekRange::range.ranged || (VekRange::range.lo < VekRange::range.hi &&                     \
                                              VekRange::range.shownLo < VekRange::range.shownHi),            \
                  "a range runs upwards: " #name);                                                           \
    static_assert(                                                                                           \
        (VekCompare::compare != VekCompare::Gated && VekCompare::compare != VekCompare::GatedOne) ||         \
            VekGroup::group != VekGroup::None,                                                               \
        "a gated field needs its group: " #name);
VEKPARAMS_FIELDS(VEKPARAMS_CHECK)
#undef VEKPARAMS_CHECK

// Anchors from the record's published layout.
static_assert(offsetof(VEKParams, inLUT) == 244, "inLUT");
static_assert(offsetof(VEKParams, bGroupTone) == 376, "bGroupTone");
static_assert(offsetof(VEKParams, guidBuiltinInlutFoliageGreen) == 437, "foliage green");
static_assert(offsetof(VEKParams, bFinishContrast) == 549, "last field");

// Rows stand in record order and take their offsets from offsetof. Lookups hand out pointers into
// this array, which lives for the whole run.
const VekFieldInfo kFields[] = {
#define VEKPARAMS_INFO(name, type, def, group, compare, range, xml, engine, label)                           \
    {#name,                                                                                                  \
     fieldTypeOf<type>(),                                                                                    \
     offsetof(VEKParams, name),                                                                              \
     VekGroup::group,                                                                                        \
     VekCompare::compare,                                                                                    \
     VekRange::range,                                                                                        \
     xml,                                                                                                    \
     engine,                                                                                                 \
     label},
    VEKPARAMS_FIELDS(VEKPARAMS_INFO)
#undef VEKPARAMS_INFO
};

bool rawEqual(bool a, bool b)
{
    return a == b;
}
bool rawEqual(int a, int b)
{
    return a == b;
}
bool rawEqual(VekArgb a, VekArgb b)
{
    return a == b;
}
// A block whose tintScale is NaN therefore differs even from a copy of itself.
bool rawEqual(float a, float b)
{
    return a == b;
} // exact; a NaN equals nothing
bool rawEqual(const LutId &a, const LutId &b)
{
    return guidEqual(a, b);
}

// Whether a gating field counts as on for its group's derived state.
bool countsAsOn(bool v, VekCompare)
{
    return v;
}
// With GatedOne a redeye of 2 counts as off; in the other modes a non-zero int is on, so an
// iDeltaR of -5 makes QuickCorrect active.
bool countsAsOn(int v, VekCompare compare)
{
    return compare == VekCompare::GatedOne ? v == 1 : v != 0;
}
// An exact match for float, VekArgb and LutId, so a number or colour is not converted to the bool
// or int overload above.
template <typename T> bool countsAsOn(const T &, VekCompare)
{
    return false;
}

// Decides one field under its compare mode. The ASSOn modes read only a's switch, which is enough
// within paramsEqual: ASSOn is a Raw row expanded first, so both blocks already agree on it.
template <typename T>
bool fieldEqual(const VEKParams &a, const VEKParams &b, const T &va, const T &vb, VekGroup group,
                VekCompare compare)
{
    switch (compare) {
    case VekCompare::Raw:
        return rawEqual(va, vb);
    case VekCompare::Gated:
    case VekCompare::GatedOne:
        // Compares the effective state, not the stored switch: tintOn true in a and false in b are
        // equal while bGroupColor is off in both.
        return (countsAsOn(va, compare) && groupSwitch(a, group)) ==
               (countsAsOn(vb, compare) && groupSwitch(b, group));
    case VekCompare::WhenAsso:
        return !a.ASSOn || rawEqual(va, vb);
    case VekCompare::WhenNotAsso:
        return a.ASSOn || rawEqual(va, vb);
    case VekCompare::WhenFoliage:
        return !a.bBuiltinInLutFoliage || rawEqual(va, vb);
    case VekCompare::Ignored:
        return true;
    }
    return true;
}

struct ToolName {
    const char *name;
    VekGroup group;
};
// In the order the defaults derive them.
const ToolName kToolNames[] = {
    {"Tone", VekGroup::Tone},
    {"Color", VekGroup::Color},
    {"Details", VekGroup::Details},
    {"Face", VekGroup::Face},
    {"Eyes", VekGroup::Eyes},
    {"Skin", VekGroup::Skin},
    {"Makeup", VekGroup::Makeup},
    {"Looks", VekGroup::Looks},
    {"Preprocess", VekGroup::Preprocess},
    {"QuickCorrect", VekGroup::QuickCorrect},
};

// Gives a writable reference to the group's switch. None has no member and would reach
// Q_UNREACHABLE, which is undefined behaviour, so callers must filter it out first.
bool &groupSwitchRef(VEKParams &p, VekGroup group)
{
    switch (group) {
    case VekGroup::Tone:
        return p.bGroupTone;
    case VekGroup::Color:
        return p.bGroupColor;
    case VekGroup::Details:
        return p.bGroupDetails;
    case VekGroup::Face:
        return p.bGroupFace;
    case VekGroup::Eyes:
        return p.bGroupEyes;
    case VekGroup::Skin:
        return p.bGroupSkin;
    case VekGroup::Makeup:
        return p.bGroupMakeup;
    case VekGroup::Looks:
        return p.bGroupLooks;
    case VekGroup::Preprocess:
        return p.bGroupPreprocess;
    case VekGroup::QuickCorrect:
        return p.bGroupQuickCorrect;
    case VekGroup::Finishing:
        return p.bGroupFinishing;
    case VekGroup::None:
        break;
    }
    Q_UNREACHABLE();
}

// Expands to one test per table row and stops at the first field of the group that is on. The
// group switches are rows of group None, so they do not influence a tool group's result.
bool groupActive(VekGroup group, const VEKParams &p)
{
#define VEKPARAMS_ACTIVE(name, type, def, grp, compare, range, xml, engine, label)                           \
    if (VekGroup::grp == group && countsAsOn(p.name, VekCompare::compare))                                   \
        return true;
    VEKPARAMS_FIELDS(VEKPARAMS_ACTIVE)
#undef VEKPARAMS_ACTIVE
    return false;
}

} // namespace

const VekFieldInfo *vekParamsFields()
{
    return kFields;
}
int vekParamsFieldCount()
{
    return static_cast<int>(kFieldCount);
}

// None is answered before the lookup, which has no member for it. The cast only lets a const block
// share that lookup; nothing is written through it.
bool groupSwitch(const VEKParams &params, VekGroup group)
{
    if (group == VekGroup::None)
        return true;
    return groupSwitchRef(const_cast<VEKParams &>(params), group);
}

// Fields go first because groupActive reads them. The table's defaults turn on Tone, Details, Eyes
// and Skin, for instance Eyes through redeye = 1, and leave the other groups off. Finishing has no
// kToolNames entry, so the loop does not reach its switch.
void initDefaultParams(VEKParams &params)
{
#define VEKPARAMS_DEFAULT(name, type, def, ...) params.name = def;
    VEKPARAMS_FIELDS(VEKPARAMS_DEFAULT)
#undef VEKPARAMS_DEFAULT
    for (const ToolName &tool : kToolNames)
        groupSwitchRef(params, tool.group) = groupActive(tool.group, params);
    params.bGroupFinishing = false;
}

VEKParams defaultParams()
{
    VEKParams params;
    initDefaultParams(params);
    return params;
}

// Stops at the first row that differs. The group switches are themselves Raw rows, so blocks with
// different bGroupTone values differ even when no Tone field is on.
bool paramsEqual(const VEKParams &a, const VEKParams &b)
{
#define VEKPARAMS_EQUAL(name, type, def, group, compare, range, xml, engine, label)                          \
    if (!fieldEqual<type>(a, b, a.name, b.name, VekGroup::group, VekCompare::compare))                       \
        return false;
    VEKPARAMS_FIELDS(VEKPARAMS_EQUAL)
#undef VEKPARAMS_EQUAL
    return true;
}

bool paramsDiffer(const VEKParams &a, const VEKParams &b)
{
    return !paramsEqual(a, b);
}

// Between two cleared blocks, differing Gated and GatedOne fields no longer count, while differing
// Raw values still do.
void clearTonePreprocessFinishingGroups(VEKParams &params)
{
    for (const ToolName &tool : kToolNames)
        groupSwitchRef(params, tool.group) = false;
    params.bGroupFinishing = false;
}

bool toolGroupActive(const char *toolName, const VEKParams &params)
{
    if (!toolName)
        return false;
    for (const ToolName &tool : kToolNames) {
        if (std::strcmp(tool.name, toolName) == 0)
            return groupActive(tool.group, params);
    }
    return false;
}

// A null or empty array arrives as an empty string, which matches no tool and gives false.
bool toolGroupActive(const QByteArray &toolName, const VEKParams &params)
{
    return toolGroupActive(toolName.constData(), params);
}

const VekFieldInfo *vekParamsField(const char *name)
{
    if (!name)
        return nullptr;
    for (const VekFieldInfo &field : kFields) {
        if (std::strcmp(field.name, name) == 0)
            return &field;
    }
    return nullptr;
}

const VekFieldInfo *vekParamsField(const QByteArray &name)
{
    return vekParamsField(name.constData());
}

float vekParamsMaximum(const char *name)
{
    const VekFieldInfo *field = vekParamsField(name);
    // The pointer test comes first, so an unknown name never reaches range. colorBlush gives 100
    // too, because the checks above allow ranges only on int and float.
    return field && field->range.ranged ? field->range.hi : 100.0f;
}

double vekFieldNumber(const VEKParams &params, const VekFieldInfo &field)
{
    const char *at = reinterpret_cast<const char *>(&params) + field.offset;
    switch (field.type) {
    case VekFieldType::Bool: {
        bool v = false;
        std::memcpy(&v, at, sizeof v);
        return v ? 1.0 : 0.0;
    }
    case VekFieldType::Int: {
        int v = 0;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    case VekFieldType::Float: {
        float v = 0.0f;
        std::memcpy(&v, at, sizeof v);
        return static_cast<double>(v);
    }
    default:
        return 0.0;
    }
}

// The field must be a row of this table, since its offset and type decide which bytes are
// overwritten. Argb and Lut fields are left as they are.
void setVekFieldNumber(VEKParams &params, const VekFieldInfo &field, double value)
{
    char *at = reinterpret_cast<char *>(&params) + field.offset;
    switch (field.type) {
    case VekFieldType::Bool: {
        // NaN compares unequal to zero, so it stores true here, while the int and float cases
        // store 0 for it.
        const bool v = value != 0.0;
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case VekFieldType::Int: {
        // std::round sends halves away from zero: 2.5 becomes 3 and -2.5 becomes -3. The limits
        // are tested before the cast because converting an out-of-range double to int is
        // undefined.
        const double r = std::isfinite(value) ? std::round(value) : 0.0;
        const int v = r >= double(std::numeric_limits<int>::max())   ? std::numeric_limits<int>::max()
                      : r <= double(std::numeric_limits<int>::min()) ? std::numeric_limits<int>::min()
                                                                     : static_cast<int>(r);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case VekFieldType::Float: {
        const double most = double(std::numeric_limits<float>::max());
        // A finite 1e300 is held at the largest float, since converting a value beyond it is
        // undefined; an infinity becomes 0 instead.
        const float v =
            std::isfinite(value) ? static_cast<float>(std::max(-most, std::min(most, value))) : 0.0f;
        std::memcpy(at, &v, sizeof v);
        break;
    }
    default:
        break;
    }
}

int vekShownValue(const VekFieldInfo &field, double stored)
{
    return field.range.shownValue(stored);
}

// Going through a control loses finer steps: with 0..1.5 mapped onto 0..100, 0.751 shows as 50 and
// comes back as 0.75.
double vekStoredValue(const VekFieldInfo &field, int shown)
{
    return field.range.storedValue(shown);
}
