/*
 * Keeps one zlib deflate stream for the life of the object, so later writes can be compressed
 * against earlier ones. Deflate and Finish both go through run and differ in the flush mode alone.
 */
#include "Compress.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

struct Compress::Stream {
    z_stream z{};
};

Compress::Compress() : m_z(std::make_unique<Stream>())
{
    if (deflateInit(&m_z->z, Z_DEFAULT_COMPRESSION) != Z_OK) {
        std::fprintf(stderr, "twdemo: zlib would not start\n");
        std::abort();
    }
}

Compress::~Compress()
{
    deflateEnd(&m_z->z);
}

QByteArray Compress::Deflate(QByteArrayView plain)
{
    return run(plain, Z_SYNC_FLUSH);
}

QByteArray Compress::Finish()
{
    return run({}, Z_FINISH);
}

QByteArray Compress::run(QByteArrayView plain, int flush)
{
    z_stream &z = m_z->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.data()));
    z.avail_in = uInt(plain.size());
    QByteArray out;
    // Each pass adds room for zlib's bound on the remaining input plus 64 bytes, then trims to
    // what was written. With Z_FINISH it goes on until Z_STREAM_END.
    for (;;) {
        const qsizetype at = out.size();
        const qsizetype room = deflateBound(&z, z.avail_in) + 64;
        out.resize(at + room);
        z.next_out = reinterpret_cast<Bytef *>(out.data() + at);
        z.avail_out = uInt(room);
        const int rc = deflate(&z, flush);
        out.resize(at + room - qsizetype(z.avail_out));
        // Done once all input is in and zlib had room to spare (or the stream ended).
        if (rc == Z_STREAM_END || (rc == Z_OK && z.avail_in == 0 && z.avail_out > 0 && flush != Z_FINISH))
            break;
        if (rc != Z_OK)
            break;
    }
    return out;
}
