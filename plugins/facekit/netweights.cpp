/*
 * Loads a network's weights from a JSON manifest and its binary shards into a map of named float
 * tensors. For each group the shards are joined into one byte string, and the weight entries are
 * then decoded from it front to back. An entry carries no offset of its own, so its place follows
 * from the sizes of the entries before it, and their order matters. Whatever the files claim about
 * sizes is checked before memory is filled from it, and a failed check ends the whole read with an
 * exception, so no partly filled set is returned.
 */
#include "plugins/facekit/netweights.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <json/json.h>

namespace facekit
{

namespace
{

// Far above the one network we read; a manifest claiming more is not ours.
constexpr size_t kMaxFileBytes = size_t(64) << 20;
// 16,777,216 values, which as float32 are exactly the 64 MiB a file may have.
constexpr size_t kMaxTensorValues = size_t(1) << 24;

std::runtime_error failure(const std::string &what)
{
    return std::runtime_error(what);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw failure("cannot open " + path);
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // A failed tellg gives -1, which must be caught before the cast to size_t turns it into a huge
    // length.
    if (length < 0 || size_t(length) > kMaxFileBytes)
        throw failure(path + " is not a weights file of this network");
    std::string bytes(size_t(length), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), length))
        throw failure("cannot read " + path);
    return bytes;
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    // The slash is kept so that a shard name can be appended directly: "a/b.json" gives "a/", and
    // a bare "b.json" gives an empty prefix.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Shard names come from the file: only plain names in the manifest's folder
// are read, so a manifest cannot point the reader anywhere else.
bool plainFileName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

std::vector<int> shapeOf(const Json::Value &entry, const std::string &name, size_t &count)
{
    const Json::Value &shape = entry["shape"];
    if (!shape.isArray())
        throw failure("weight " + name + " has no shape");
    std::vector<int> dims;
    // Starting from 1 makes an empty shape a scalar with one value.
    count = 1;
    for (const Json::Value &d : shape) {
        if (!d.isInt() || d.asInt() <= 0)
            throw failure("weight " + name + " has a bad shape");
        dims.push_back(d.asInt());
        count *= size_t(d.asInt());
        // Checked after each factor: the count so far is at most 2^24 and a dimension is below
        // 2^31, so the product fits a 64-bit size_t before it is tested.
        if (count > kMaxTensorValues)
            throw failure("weight " + name + " is too large");
    }
    return dims;
}

// Turns count stored values at data into floats; returns the bytes used.
size_t decode(const Json::Value &entry, const std::string &name, const char *data, size_t available,
              size_t count, std::vector<float> &out)
{
    if (entry["dtype"].asString() != "float32")
        throw failure("weight " + name + " is not float32");
    out.resize(count);
    const Json::Value &q = entry["quantization"];
    if (q.isNull()) {
        if (count > available / 4)
            throw failure("the weights end inside " + name);
        // Copied rather than read through a float pointer, since an 8-bit tensor before this one
        // can leave data at an odd address.
        std::memcpy(out.data(), data, count * 4);
        return count * 4;
    }
    const std::string type = q["dtype"].asString();
    // Width 0 marks an unknown type and is refused before the division below.
    const size_t width = type == "uint8" ? 1 : type == "uint16" ? 2 : 0;
    if (width == 0 || !q["scale"].isNumeric() || !q["min"].isNumeric())
        throw failure("weight " + name + " has a quantisation this reader does not know");
    if (count > available / width)
        throw failure("the weights end inside " + name);
    const float scale = q["scale"].asFloat();
    const float min = q["min"].asFloat();
    const auto *bytes = reinterpret_cast<const uint8_t *>(data);
    for (size_t i = 0; i < count; ++i) {
        // Two-byte values are stored low byte first: 0x34 0x12 gives 0x1234, or 4660.
        const unsigned v = width == 1 ? bytes[i] : unsigned(bytes[2 * i]) | unsigned(bytes[2 * i + 1]) << 8;
        out[i] = float(v) * scale + min;
    }
    return count * width;
}

} // namespace

NetWeights NetWeights::read(const std::string &manifestPath)
{
    const std::string text = readFile(manifestPath);
    Json::CharReaderBuilder builder;
    Json::Value manifest;
    std::string errors;
    std::istringstream stream(text);
    if (!Json::parseFromStream(builder, stream, &manifest, &errors) || !manifest.isArray())
        throw failure(manifestPath + " is not a weights manifest");
    const std::string folder = folderOf(manifestPath);
    NetWeights weights;
    for (const Json::Value &group : manifest) {
        if (!group.isObject() || !group["paths"].isArray() || !group["weights"].isArray())
            throw failure(manifestPath + " is not a weights manifest");
        // Joined before decoding, so a tensor may begin in one shard and end in the next.
        std::string data;
        for (const Json::Value &path : group["paths"]) {
            const std::string name = path.asString();
            if (!plainFileName(name))
                throw failure(manifestPath + " names a shard outside its folder");
            data += readFile(folder + name);
            if (data.size() > kMaxFileBytes)
                throw failure(manifestPath + " names more weights than this network has");
        }
        size_t offset = 0;
        for (const Json::Value &entry : group["weights"]) {
            const std::string name = entry["name"].asString();
            if (name.empty())
                throw failure(manifestPath + " has a weight without a name");
            size_t count = 0;
            NetTensor tensor;
            tensor.shape = shapeOf(entry, name, count);
            // decode throws rather than use more than is left, so offset never passes data.size()
            // and the subtraction cannot wrap.
            offset += decode(entry, name, data.data() + offset, data.size() - offset, count, tensor.values);
            // A name that appears twice keeps its later tensor.
            weights.m_tensors[name] = std::move(tensor);
        }
    }
    return weights;
}

// The pointer refers into this object's map, so it must not outlive the object.
const NetTensor *NetWeights::find(const std::string &name) const
{
    const auto it = m_tensors.find(name);
    return it == m_tensors.end() ? nullptr : &it->second;
}

} // namespace facekit
