// Face lists saved with their analysis and read back: the buffer's sizes and
// fields, the digest against vectors made apart from the engine
// (facelistdigest.py), rescaling, refusal of altered or ill-fitting buffers with
// nothing changed, memory failures, and a saved analysis applied by a fresh engine.

#include <QImage>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <vector>

#include "astronautface.h"
#include "countingallocator.h"
#include "faceengine/core/bfbcore.h"
#include "faceengine/core/bfbface.h"
#include "faceengine/core/sfbdigest.h"
#include "faceengine/core/sfbengineops.h"
#include "faceengine/core/sfbfacelist.h"
#include "faceengine/pipeline/bfbfacedata.h"
#include "faceplanes.h"

namespace
{

using Bytes = std::vector<uint8_t>;

uint32_t get32(const Bytes &b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void put32(Bytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The digest of the buffer written over its last 16 bytes, as a writer would.
void reseal(Bytes &b)
{
    SFB_FaceListDigest(b.data(), uint32_t(b.size() - 16), b.data() + b.size() - 16);
}

// An engine on a counting allocator whose faces and analysis entries the test
// makes through the engine's own allocator, as detection and analysis would.
struct Engine {
    CountingAllocator alloc;
    SFBEngine *e = nullptr;
    Engine() { SFB_CreateWithAllocator(alloc.get(), &e); }
    ~Engine() { SFB_Destroy(e); }
    SFBAllocator *a() { return alloc.get(); }

    // A face at (x, y, w, h); with blocks its points are (x + i, y + 2 i) and its
    // class entry (0, 7) follows the last point.
    SFBFaceRecord face(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, bool blocks)
    {
        SFBFaceRecord f{};
        f.id = id;
        f.x = x;
        f.y = y;
        f.width = w;
        f.height = h;
        f.angle = 12;
        f.score = 900;
        f.leftEyeX = x + 5;
        f.leftEyeY = y + 6;
        f.rightEyeX = x + 15;
        f.rightEyeY = y + 7;
        f.mouthX = x + 10;
        f.mouthY = y + 30;
        f.featureMask = 0x45;
        if (blocks) {
            f.landmarkCount = SFB_LANDMARK_COUNT;
            f.landmarks = static_cast<BFBPoint *>(a()->ops->allocate(a(), 2000));
            f.analysis = static_cast<BFBPoint *>(a()->ops->allocate(a(), 2008));
            for (int i = 0; i < SFB_LANDMARK_COUNT; ++i)
                f.landmarks[i] = f.analysis[i] = {x + i, y + 2 * i};
            f.analysis[SFB_LANDMARK_COUNT] = {0, 7};
        }
        return f;
    }
    void freeBlocks(SFBFaceRecord &f)
    {
        a()->ops->free(a(), f.landmarks);
        a()->ops->free(a(), f.analysis);
        f.landmarks = nullptr;
        f.analysis = nullptr;
    }
    // Analysis entries for the given face ids; entry k has lip arrays of
    // values[k] values (none for 0), filled 100 k + j.
    void entries(const std::vector<int> &ids, const std::vector<int> &values)
    {
        BFBCore *c = e->core;
        BFB_FreeFaceData(a(), c->faceData, c->faceDataCount);
        const uint32_t bytes = uint32_t(ids.size() * sizeof(BFBFaceData));
        c->faceData = static_cast<BFBFaceData *>(a()->ops->allocate(a(), bytes));
        std::memset(c->faceData, 0, bytes);
        c->faceDataCount = int32_t(ids.size());
        for (size_t k = 0; k < ids.size(); ++k) {
            BFBFaceData &d = c->faceData[k];
            d.faceId = ids[k];
            d.eyeFaceWidth = 30;
            d.eyesFound = 1;
            d.leftEye.centreX = 8;
            d.preparedFeatures = 0x1 | 0x4;
            d.landmarkWidth = 30;
            d.hasLandmarkKey = 1; // not saved
            if (values[k] > 0) {
                BFBLipTrace &t = d.lipTrace;
                t.length = values[k];
                t.columnStart = 1;
                t.columnEnd = values[k] - 1;
                t.widthUnit = 25;
                t.contourValid = 1;
                for (int i = 0; i < 3; ++i) {
                    t.limits[i] = static_cast<int32_t *>(a()->ops->allocate(a(), uint32_t(values[k]) * 4));
                    for (int j = 0; j < values[k]; ++j)
                        t.limits[i][j] = 100 * int(k) + 10 * i + j;
                }
            }
        }
    }
    Bytes save(uint32_t reference, const SFBFaceRecord *faces, int32_t count)
    {
        uint32_t n = 0;
        e->ops->exportFaces(e, reference, faces, count, nullptr, &n);
        Bytes b(n);
        e->ops->exportFaces(e, reference, faces, count, b.data(), &n);
        return b;
    }
};

// What an import may change, to show that a refused one changed none of it.
struct EngineState {
    uint32_t engineBits, coreBits;
    const BFBFaceData *data;
    int32_t count;
    int live;
    explicit EngineState(Engine &x)
        : engineBits(x.e->usageBits), coreBits(x.e->core->usageBits), data(x.e->core->faceData),
          count(x.e->core->faceDataCount), live(x.alloc.liveBlocks())
    {
    }
    bool operator==(const EngineState &o) const
    {
        return engineBits == o.engineBits && coreBits == o.coreBits && data == o.data && count == o.count &&
               live == o.live;
    }
};

// A saved list with every part: a face with blocks, one without, and two
// analysis entries, the second with 6-value lip arrays.
Bytes fullBuffer(Engine &x, uint32_t reference = 1000)
{
    SFBFaceRecord faces[2] = {x.face(1, 10, 20, 30, 40, true), x.face(2, 100, 120, 50, 60, false)};
    x.entries({1, 2}, {0, 6});
    x.e->usageBits = 0x28;
    x.e->core->usageBits = 0x108;
    const Bytes b = x.save(reference, faces, 2);
    x.freeBlocks(faces[0]);
    return b;
}

constexpr size_t kEntryAt = 24 + 2 * 80 + 4008 + 8; // first entry of fullBuffer's list

} // namespace

class FaceListTest : public QObject
{
    Q_OBJECT

  private slots:
    void digestMatchesTheIndependentScript_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("digest");
        // Printed by tests/faceengine/facelistdigest.py.
        QTest::addRow("0 bytes") << 0 << QByteArray::fromHex("227b7f48d21283f63bc9bbc15b44ea1a");
        QTest::addRow("1 bytes") << 1 << QByteArray::fromHex("818a1b6f7ef92dd08109ebd2cb21ede3");
        QTest::addRow("55 bytes") << 55 << QByteArray::fromHex("54fb5bddfeed392c0a79dbc07fc89fc7");
        QTest::addRow("56 bytes") << 56 << QByteArray::fromHex("976cfab37414ed183ff05d33773a91b9");
        QTest::addRow("63 bytes") << 63 << QByteArray::fromHex("1b99817f8ab2b79638e6763950f972ba");
        QTest::addRow("64 bytes") << 64 << QByteArray::fromHex("e9b036fe5510fd01f0e9bb5675af990d");
        QTest::addRow("65 bytes") << 65 << QByteArray::fromHex("0e48ddcba5b1763701447b519ba92da2");
        QTest::addRow("1000 bytes") << 1000 << QByteArray::fromHex("ed6f8b9c61a377aea8f7826303306d5b");
    }
    void digestMatchesTheIndependentScript()
    {
        QFETCH(int, size);
        QFETCH(QByteArray, digest);
        Bytes data(static_cast<size_t>(size));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t((i * 37 + 11) & 0xFF);
        uint8_t out[16];
        SFB_FaceListDigest(data.data(), uint32_t(size), out);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 16).toHex(), digest.toHex());
    }

    void exportSizesAndFields_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("blocks");
        QTest::addColumn<bool>("nullArray");
        QTest::addColumn<QList<int>>("entryValues");
        QTest::addColumn<int>("N");
        QTest::addColumn<int>("L");
        QTest::addColumn<int>("F");
        QTest::addColumn<int>("E");
        QTest::newRow("no face, no entry") << 0 << false << false << QList<int>{} << 48 << 8 << 0 << 8;
        QTest::newRow("one face without blocks")
            << 1 << false << false << QList<int>{} << 128 << 88 << 1 << 8;
        QTest::newRow("one face with both blocks")
            << 1 << true << false << QList<int>{} << 24 + 4088 + 8 + 16 << 4096 << 1 << 8;
        QTest::newRow("a negative count saves no record")
            << -3 << false << false << QList<int>{} << 48 << 8 << -3 << 8;
        // The count cannot be trusted without an array: no record, and F says so.
        QTest::newRow("no array for two faces") << 2 << false << true << QList<int>{} << 48 << 8 << 0 << 8;
        QTest::newRow("two entries, one with 5-value arrays")
            << 0 << false << false << QList<int>{0, 5} << 24 + 8 + 816 + 60 + 16 << 8 << 0 << 8 + 816 + 60;
    }
    void exportSizesAndFields()
    {
        QFETCH(int, count);
        QFETCH(bool, blocks);
        QFETCH(bool, nullArray);
        QFETCH(QList<int>, entryValues);
        QFETCH(int, N);
        QFETCH(int, L);
        QFETCH(int, F);
        QFETCH(int, E);
        Engine x;
        SFBFaceRecord face = x.face(1, 10, 20, 30, 40, blocks);
        if (!entryValues.isEmpty()) {
            std::vector<int> ids;
            for (int i = 0; i < entryValues.size(); ++i)
                ids.push_back(i + 1);
            x.entries(ids, std::vector<int>(entryValues.begin(), entryValues.end()));
        }
        x.e->usageBits = 0x2a;
        x.e->core->usageBits = 0x120;
        const SFBFaceRecord *faces = nullArray ? nullptr : &face;
        // Asking with a length of 0 (or any other wrong length) only gives the size.
        Bytes b(size_t(N) + 1, 0xEE);
        uint32_t length = 0;
        QCOMPARE(x.e->ops->exportFaces(x.e, 640, faces, count, b.data(), &length), SFB_OK);
        QCOMPARE(int(length), N);
        length = uint32_t(N) + 1;
        QCOMPARE(x.e->ops->exportFaces(x.e, 640, faces, count, b.data(), &length), SFB_OK);
        QCOMPARE(int(length), N);
        QVERIFY(std::all_of(b.begin(), b.end(), [](uint8_t v) { return v == 0xEE; }));
        b.resize(size_t(N));
        QCOMPARE(x.e->ops->exportFaces(x.e, 640, faces, count, b.data(), &length), SFB_OK);
        QCOMPARE(int(get32(b, 0)), N);
        QCOMPARE(get32(b, 4), 0x2au);
        QCOMPARE(get32(b, 8), 0x120u);
        QCOMPARE(get32(b, 12), 640u);
        QCOMPARE(int(get32(b, 16)), L);
        QCOMPARE(int(get32(b, 20)), F);
        QCOMPARE(int(get32(b, size_t(16 + L))), E);
        QCOMPARE(int(get32(b, size_t(20 + L))), entryValues.size());
        if (F > 0) // the record as held in memory
            QVERIFY(std::memcmp(b.data() + 24, &face, 80) == 0);
        uint8_t digest[16];
        SFB_FaceListDigest(b.data(), uint32_t(N - 16), digest);
        QVERIFY(std::memcmp(digest, b.data() + N - 16, 16) == 0);
        // A null engine touches nothing.
        length = 7;
        QCOMPARE(SFB_ExportFaces(nullptr, 640, faces, count, b.data(), &length), SFB_OK);
        QCOMPARE(length, 7u);
        x.freeBlocks(face);
    }

    // Read back into a fresh engine: the same reference size gives the faces as
    // saved, twice the size doubles places, sizes and points (not the class
    // entry, the eyes' spread, a share of the eye's width, the angle, score or
    // count); the analysis replaces the engine's own
    // entries with its arrays; the usage words are ORed in.
    void importRestoresAndRescales_data()
    {
        QTest::addColumn<uint32_t>("reference");
        QTest::addColumn<int>("factor");
        QTest::newRow("same size") << 1000u << 1;
        QTest::newRow("twice the size") << 2000u << 2;
    }
    void importRestoresAndRescales()
    {
        QFETCH(uint32_t, reference);
        QFETCH(int, factor);
        Engine from;
        const Bytes b = fullBuffer(from);
        Engine to;
        to.entries({9, 8, 7}, {4, 0, 3}); // replaced by the import and released
        to.e->usageBits = 0x40;
        to.e->core->usageBits = 0x400;
        const int before = to.alloc.liveBlocks();
        SFBFaceRecord *faces = nullptr;
        int32_t count = 0;
        QCOMPARE(to.e->ops->importFaces(to.e, b.data(), uint32_t(b.size()), reference, &faces, &count),
                 SFB_OK);
        QCOMPARE(count, 2);
        QCOMPARE(to.e->usageBits, 0x28u | 0x40);
        QCOMPARE(to.e->core->usageBits, 0x108u | 0x400);
        const SFBFaceRecord &f = faces[0];
        QCOMPARE(f.id, 1);
        QCOMPARE(QList<int>({f.x, f.y, f.width, f.height}),
                 QList<int>({10 * factor, 20 * factor, 30 * factor, 40 * factor}));
        QCOMPARE(QList<int>({f.leftEyeX, f.leftEyeY, f.rightEyeX, f.rightEyeY, f.mouthX, f.mouthY}),
                 QList<int>({15 * factor, 26 * factor, 25 * factor, 27 * factor, 20 * factor, 50 * factor}));
        QCOMPARE(f.angle, 12);
        QCOMPARE(f.score, 900);
        QCOMPARE(f.landmarkCount, uint32_t(SFB_LANDMARK_COUNT));
        QCOMPARE(f.featureMask, 0x45u);
        QVERIFY(f.landmarks && f.analysis);
        for (int i = 0; i < SFB_LANDMARK_COUNT; ++i) {
            QCOMPARE(f.landmarks[i].x, (10 + i) * factor);
            QCOMPARE(f.landmarks[i].y, (20 + 2 * i) * factor);
            QCOMPARE(f.analysis[i].y, (20 + 2 * i) * (i == SFB_EYE_SPREAD_ENTRY ? 1 : factor));
        }
        QCOMPARE(SFB_GetFaceClassValue(to.e, &f), 7);
        QVERIFY(!faces[1].landmarks && !faces[1].analysis);
        QCOMPARE(faces[1].x, 100 * factor);
        // The analysis: as saved, its arrays rebuilt, the edit key not carried.
        BFBCore *c = to.e->core;
        QCOMPARE(c->faceDataCount, 2);
        const BFBFaceData *saved = from.e->core->faceData;
        for (int k = 0; k < 2; ++k) {
            BFBFaceData a = saved[k], r = c->faceData[k];
            QCOMPARE(r.hasLandmarkKey, 0);
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(bool(r.lipTrace.limits[i]), k == 1);
                for (int j = 0; k == 1 && j < 6; ++j)
                    QCOMPARE(r.lipTrace.limits[i][j], a.lipTrace.limits[i][j]);
                a.lipTrace.limits[i] = r.lipTrace.limits[i] = nullptr;
            }
            QVERIFY(std::memcmp(&a, &r, SFB_SAVED_ENTRY_BYTES) == 0);
        }
        QCOMPARE(c->faceData[1].lipTrace.columnEnd, 5);
        // The engine's own entries and the arrays of two went (7 blocks); the
        // faces, two blocks, the entries and three arrays came (7); the digest's
        // block went back.
        QCOMPARE(to.alloc.liveBlocks(), before);
        SFB_FreeFaces(to.e, faces, count);
    }

    // Any changed byte fails the digest; the engine, its analysis and the
    // caller's list stay as they were.
    void alteredBytesAreRefused()
    {
        Engine from;
        SFBFaceRecord face = from.face(3, 1, 2, 3, 4, false);
        const Bytes small = from.save(500, &face, 1);
        QCOMPARE(small.size(), size_t(128));
        const Bytes full = fullBuffer(from);
        Engine to;
        to.entries({5}, {4});
        for (const Bytes *b : {&small, &full}) {
            const size_t step = b->size() > 200 ? 13 : 1;
            for (size_t i = 0; i < b->size(); i += (i + step < b->size() - 16 ? step : 1)) {
                Bytes altered = *b;
                altered[i] ^= 0x10;
                const EngineState was(to);
                SFBFaceRecord *faces = reinterpret_cast<SFBFaceRecord *>(0x1);
                int32_t count = -5;
                QCOMPARE(to.e->ops->importFaces(to.e, altered.data(), uint32_t(altered.size()), 500, &faces,
                                                &count),
                         SFB_BAD_DATA);
                QVERIFY2(EngineState(to) == was, qPrintable(QStringLiteral("byte %1").arg(i)));
                QCOMPARE(faces, reinterpret_cast<SFBFaceRecord *>(0x1));
                QCOMPARE(count, -5);
            }
        }
        // Missing or too short: refused before any digest.
        SFBFaceRecord *faces = nullptr;
        int32_t count = 0;
        QCOMPARE(to.e->ops->importFaces(to.e, nullptr, 128, 500, &faces, &count), SFB_BAD_DATA);
        QCOMPARE(to.e->ops->importFaces(to.e, small.data(), 20, 500, &faces, &count), SFB_BAD_DATA);
        QCOMPARE(SFB_ImportFaces(nullptr, small.data(), 128, 500, &faces, &count), SFB_OK);
    }

    // Buffers whose digest matches but whose parts do not fit their length (or
    // make no sense) are refused before anything is read through them.
    void hostileBuffersAreRefused_data()
    {
        QTest::addColumn<int>("edit");
        const char *names[] = {"cut short by 4 bytes",
                               "cut short, its size field agreeing",
                               "16 bytes more, its size field agreeing",
                               "size field one too large",
                               "face count inflated",
                               "face count one too many",
                               "face part length past the end",
                               "face part length under its records",
                               "a record claims blocks it does not have",
                               "landmark count 251",
                               "entry count inflated",
                               "entry count one too many",
                               "array length past the end",
                               "array length negative",
                               "array flag on an entry without arrays",
                               "saved reference size 0",
                               "shorter than the smallest list"};
        for (int i = 0; i < int(sizeof names / sizeof names[0]); ++i)
            QTest::newRow(names[i]) << i;
    }
    void hostileBuffersAreRefused()
    {
        QFETCH(int, edit);
        Engine from;
        Bytes b = fullBuffer(from);
        const size_t L = get32(b, 16), second = kEntryAt + 408;
        const size_t flag = offsetof(BFBFaceData, lipTrace) + offsetof(BFBLipTrace, contourValid);
        const size_t length = offsetof(BFBFaceData, lipTrace) + offsetof(BFBLipTrace, length);
        switch (edit) {
        case 0:
            b.resize(b.size() - 4);
            break;
        case 1:
            b.resize(b.size() - 4);
            put32(b, 0, uint32_t(b.size()));
            break;
        case 2:
            b.resize(b.size() + 16);
            put32(b, 0, uint32_t(b.size()));
            break;
        case 3:
            put32(b, 0, uint32_t(b.size() + 1));
            break;
        case 4:
            put32(b, 20, 0x7fffffff);
            break;
        case 5:
            put32(b, 20, 3);
            break;
        case 6:
            put32(b, 16, 0xfffffff0);
            break;
        case 7:
            put32(b, 16, 8);
            break;
        case 8:
            b[24 + 80 + 56] = 1;
            b[24 + 80 + 72] = 1;
            break;
        case 9:
            put32(b, 24 + 64, 251);
            break;
        case 10:
            put32(b, 20 + L, 0xffffffff);
            break;
        case 11:
            put32(b, 20 + L, 3);
            break;
        case 12:
            put32(b, second + length, 1000000000);
            break;
        case 13:
            put32(b, second + length, 0xffffffff);
            break;
        case 14:
            put32(b, kEntryAt + flag, 1);
            put32(b, kEntryAt + length, 6);
            break;
        case 15:
            put32(b, 12, 0);
            break;
        case 16:
            b.resize(40);
            put32(b, 0, 40);
            break;
        }
        reseal(b);
        Engine to;
        to.entries({5}, {4});
        const EngineState was(to);
        SFBFaceRecord *faces = reinterpret_cast<SFBFaceRecord *>(0x1);
        int32_t count = -5;
        QCOMPARE(to.e->ops->importFaces(to.e, b.data(), uint32_t(b.size()), 1000, &faces, &count),
                 SFB_BAD_DATA);
        QVERIFY(EngineState(to) == was);
        QCOMPARE(faces, reinterpret_cast<SFBFaceRecord *>(0x1));
        QCOMPARE(count, -5);
    }

    // A list without faces or entries changes only the usage words.
    void anEmptyListLeavesTheCallersListAndTheAnalysis()
    {
        Engine from;
        from.e->usageBits = 0x2;
        const Bytes b = from.save(800, nullptr, 0);
        QCOMPARE(b.size(), size_t(48));
        Engine to;
        to.entries({5}, {4});
        const BFBFaceData *data = to.e->core->faceData;
        SFBFaceRecord *faces = reinterpret_cast<SFBFaceRecord *>(0x1);
        int32_t count = -5;
        QCOMPARE(to.e->ops->importFaces(to.e, b.data(), uint32_t(b.size()), 1600, &faces, &count), SFB_OK);
        QCOMPARE(faces, reinterpret_cast<SFBFaceRecord *>(0x1));
        QCOMPARE(count, -5);
        QCOMPARE(to.e->core->faceData, data);
        QCOMPARE(to.e->usageBits, 0x2u);
        // Null out pointers are refused only when there are faces to hand out.
        QCOMPARE(to.e->ops->importFaces(to.e, b.data(), uint32_t(b.size()), 1600, nullptr, nullptr), SFB_OK);
        const Bytes full = fullBuffer(from);
        QCOMPARE(to.e->ops->importFaces(to.e, full.data(), uint32_t(full.size()), 1600, nullptr, &count),
                 SFB_INVALID_ARGUMENT);
        QCOMPARE(to.e->core->faceData, data);
    }

    // Every allocation of an import failing in turn: the digest's block gives
    // -9 with nothing changed; the faces' gives -3 with the analysis still read;
    // the entries' gives -3 with the engine's own analysis kept and the faces
    // handed out unscaled. Nothing leaks.
    void importOutOfMemory()
    {
        Engine from;
        const Bytes b = fullBuffer(from);
        for (int n = 1;; ++n) {
            Engine to;
            to.entries({5}, {4});
            const BFBFaceData *own = to.e->core->faceData;
            const EngineState was(to);
            SFBFaceRecord *faces = nullptr;
            int32_t count = 0;
            to.alloc.failAt(n);
            const SFBResult r =
                to.e->ops->importFaces(to.e, b.data(), uint32_t(b.size()), 2000, &faces, &count);
            const int calls = to.alloc.allocateCalls();
            to.alloc.failAt(0);
            if (n > calls) {
                QCOMPARE(r, SFB_OK); // every allocation was made
                QCOMPARE(faces[0].x, 20);
                SFB_FreeFaces(to.e, faces, count);
                QVERIFY(n > 5);
                break;
            }
            if (n == 1) {
                QCOMPARE(r, SFB_BAD_DATA);
                QVERIFY(EngineState(to) == was);
                continue;
            }
            QCOMPARE(r, SFB_OUT_OF_MEMORY);
            const bool facesRead = faces != nullptr, entriesRead = to.e->core->faceData != own;
            QVERIFY2(facesRead != entriesRead, qPrintable(QStringLiteral("allocation %1").arg(n)));
            if (facesRead) {
                QCOMPARE(count, 2);
                QCOMPARE(faces[0].x, 10); // not rescaled
                QCOMPARE(to.e->core->faceDataCount, 1);
                SFB_FreeFaces(to.e, faces, count);
            } else {
                QCOMPARE(to.e->core->faceDataCount, 2);
            }
            // Nothing else is held: the faces were freed above, and either
            // analysis holds an array of entries and three lip arrays.
            QCOMPARE(to.alloc.liveBlocks(), was.live);
        }
    }

    // A face list analysed by one engine and read into a fresh one gives the
    // same retouched photo, byte for byte.
    void savedAnalysisAppliesTheSame()
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat")))
            QSKIP("the landmark model (libdlib-data) is not installed");
        const QImage photo(QStringLiteral(LUMETTA_TEST_DATA_DIR "/photos/astronaut.png"));
        QVERIFY(!photo.isNull());
        const QImage packed = photo.convertToFormat(QImage::Format_RGB888);
        const int w = photo.width(), h = photo.height();
        std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
        for (int y = 0; y < h; ++y)
            std::memcpy(&rgb[size_t(y) * size_t(w) * 3], packed.constScanLine(y), size_t(w) * 3);
        SFBEngine *analysed = nullptr;
        SFB_Create(&analysed);
        SFBFaceRecord face = astronautFace();
        {
            EnginePlanes img(rgb, w, h, SFB_FORMAT_YCBCR420_PLANAR);
            QCOMPARE(analysed->ops->analyseFaces(analysed, img.image(), &face, 1), SFB_OK);
        }
        QVERIFY(face.landmarks && face.analysis && analysed->core->faceDataCount >= 1);
        QCOMPARE(analysed->core->faceData[0].lipTrace.contourValid, 1);
        uint32_t n = 0;
        analysed->ops->exportFaces(analysed, 512, &face, 1, nullptr, &n);
        Bytes b(n);
        analysed->ops->exportFaces(analysed, 512, &face, 1, b.data(), &n);

        SFBEngine *fresh = nullptr;
        SFB_Create(&fresh);
        SFBFaceRecord *faces = nullptr;
        int32_t count = 0;
        QCOMPARE(fresh->ops->importFaces(fresh, b.data(), n, 512, &faces, &count), SFB_OK);
        QCOMPARE(count, 1);
        QCOMPARE(fresh->ops->getFaceClassValue(fresh, faces),
                 analysed->ops->getFaceClassValue(analysed, &face));
        // The real analysis arrives whole (a fresh engine would otherwise analyse
        // the face again, with the same result, so the bytes alone cannot show it).
        QCOMPARE(fresh->core->faceDataCount, analysed->core->faceDataCount);
        for (int k = 0; k < analysed->core->faceDataCount; ++k) {
            BFBFaceData a = analysed->core->faceData[k], r = fresh->core->faceData[k];
            const int32_t n = a.lipTrace.contourValid ? a.lipTrace.length : 0;
            for (int i = 0; i < 3; ++i) {
                QVERIFY(n == 0 ||
                        std::memcmp(a.lipTrace.limits[i], r.lipTrace.limits[i], size_t(n) * 4) == 0);
                a.lipTrace.limits[i] = r.lipTrace.limits[i] = nullptr;
            }
            QVERIFY(std::memcmp(&a, &r, SFB_SAVED_ENTRY_BYTES) == 0);
        }

        SFBConfiguration c{};
        c.skinSmoothingType = c.skinSmoothingMode = c.skinToningMode = c.skinToningType = c.catchlightMode =
            1;
        c.lipSharpeningType = 1;
        c.skinSmoothingLevel = c.eyesEnhancementLevel = c.teethWhiteningLevel = c.eyeCirclesLevel =
            c.eyesEnlargementLevel = c.faceSlimmingLevel = c.lipSharpeningLevel = c.blemishLevel = 128;
        EnginePlanes one(rgb, w, h, SFB_FORMAT_YCBCR420_PLANAR), two(rgb, w, h, SFB_FORMAT_YCBCR420_PLANAR);
        // Some features find nothing to do on this face (99): the same for both.
        const SFBResult r = analysed->ops->applyConfigurations(analysed, one.image(), &face, 1, &c);
        QVERIFY(r == SFB_OK || r == SFB_PARTLY_DONE);
        QCOMPARE(fresh->ops->applyConfigurations(fresh, two.image(), faces, 1, &c), r);
        const std::vector<uint8_t> original = EnginePlanes(rgb, w, h, SFB_FORMAT_YCBCR420_PLANAR).lumaPlane();
        QVERIFY(one.lumaPlane() != original); // the photo was retouched
        QVERIFY(one.lumaPlane() == two.lumaPlane());
        QVERIFY(one.chromaBytes() == two.chromaBytes());
        SFB_FreeFaces(fresh, faces, count);
        SFB_Destroy(fresh);
        analysed->allocator->ops->free(analysed->allocator, face.landmarks);
        analysed->allocator->ops->free(analysed->allocator, face.analysis);
        SFB_Destroy(analysed);
    }
};

QTEST_MAIN(FaceListTest)
#include "tst_facelist.moc"
