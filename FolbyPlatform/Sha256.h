#pragma once

#include <QByteArray>

#include <cstddef>

struct evp_md_ctx_st;

namespace folby {

// SHA-256 through libcrypto, which uses the processor's SHA instructions where it has
// them: about ten times the throughput of a portable implementation, which matters
// when duplicate scans hash gigabytes.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(const void *data, std::size_t length);
    // The 32-byte digest; the object is spent afterwards.
    QByteArray result();

private:
    ::evp_md_ctx_st *m_context;
};

} // namespace folby
