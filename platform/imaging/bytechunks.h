#pragma once

#include <QByteArray>

#include <cstddef>
#include <vector>

// A file's bytes as consecutive spans of blocks, in order. A JPEG encoded in
// strips and then tagged is written from its strips as they are: joining them
// into one block first copies every byte of the file once more (and on a
// large photo, every page of that copy is a fresh page fault).
struct ByteChunks {
    struct Chunk {
        QByteArray block; // shared, never copied
        size_t offset = 0;
        size_t length = 0;
        const char *data() const { return block.constData() + offset; }
    };
    std::vector<Chunk> chunks;

    void append(const QByteArray &block, size_t offset, size_t length)
    {
        if (length > 0)
            chunks.push_back(Chunk{block, offset, length});
    }
    void append(const QByteArray &block) { append(block, 0, size_t(block.size())); }

    size_t size() const
    {
        size_t total = 0;
        for (const Chunk &p : chunks)
            total += p.length;
        return total;
    }
    bool isEmpty() const { return size() == 0; }

    // All the bytes in one block (throws std::bad_alloc when there is no room).
    QByteArray joined() const
    {
        if (chunks.size() == 1 && chunks[0].offset == 0 && chunks[0].length == size_t(chunks[0].block.size()))
            return chunks[0].block;
        QByteArray bytes;
        bytes.reserve(int(size()));
        for (const Chunk &p : chunks)
            bytes.append(p.data(), int(p.length));
        return bytes;
    }
};
