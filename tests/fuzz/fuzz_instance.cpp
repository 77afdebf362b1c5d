// Instance messages and their stream: the bytes a second start (or anything
// that reaches the local socket) sends, cut at every point the input chooses.
// Whatever arrives, whole messages come out unchanged and a decoded message
// encodes back to the same bytes.
#include "app/instancemessage.h"
#include "app/instancestream.h"
#include "app/instancewire.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/fuzz/fuzztarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);

    QStringList paths;
    if (InstanceMessage::decodePaths(bytes, &paths))
        FUZZ_CHECK(InstanceMessage::encodePaths(paths) == bytes);
    else
        FUZZ_CHECK(paths.isEmpty());

    // The first byte chooses the cut: the stream must not care how it arrives.
    const int step = size > 0 ? 1 + data[0] % 16 : 1;
    for (bool handshake : {true, false}) {
        InstanceStream whole =
            handshake ? InstanceStream::withHandshake("lumetta-fuzz") : InstanceStream::messagesOnly();
        InstanceStream chunks =
            handshake ? InstanceStream::withHandshake("lumetta-fuzz") : InstanceStream::messagesOnly();
        whole.append(bytes);
        for (int i = 0; i < bytes.size(); i += step)
            chunks.append(bytes.mid(i, step));
        FUZZ_CHECK(whole.state() == chunks.state());
        while (whole.hasMessage()) {
            FUZZ_CHECK(chunks.hasMessage());
            const QByteArray message = whole.takeMessage();
            FUZZ_CHECK(chunks.takeMessage() == message);
            InstanceMessage::decodePaths(message, &paths);
        }
        FUZZ_CHECK(!chunks.hasMessage());
    }
    return 0;
}
