#pragma once
#include <QByteArray>
#include <QByteArrayView>

#include <memory>

// The game's side of compressed telnet: each write is deflated and flushed, so the client can show it
// at once; Finish() ends the compressed stream, after which the connection is plain again.
class Compress {
public:
    Compress();
    ~Compress();
    Compress(const Compress &) = delete;
    Compress &operator=(const Compress &) = delete;

    QByteArray Deflate(QByteArrayView plain);
    QByteArray Finish();

private:
    QByteArray run(QByteArrayView plain, int flush);
    struct Stream;
    std::unique_ptr<Stream> m_z;
};
