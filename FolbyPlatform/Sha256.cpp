/*
 * Wraps one OpenSSL digest context, made in the constructor and freed in the destructor; addData()
 * may be called repeatedly before result().
 */
#include "FolbyPlatform/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace folby {

Sha256::Sha256()
    : m_context(EVP_MD_CTX_new())
{
    if (!m_context || EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is unavailable");
}

Sha256::~Sha256() { EVP_MD_CTX_free(m_context); }

void Sha256::addData(const void *data, std::size_t length)
{
    EVP_DigestUpdate(m_context, data, length);
}

QByteArray Sha256::result()
{
    // Room for the largest digest; length then cuts it to the bytes written.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context, reinterpret_cast<unsigned char *>(digest.data()), &length);
    digest.truncate(int(length));
    return digest;
}

} // namespace folby
