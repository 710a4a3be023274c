#pragma once
// SHA-256, the same digests QCryptographicHash gives, made with the processor's own SHA
// instructions where it has them (x86's SHA extensions, on most PCs since 2017 and under Wine
// as on the metal). Walking a chain of a million links is mostly hashing: Qt's portable code
// takes about 1.7 µs a link there, the instructions a tenth of that.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace ostra {

class Sha256
{
public:
    enum class Engine
    {
        Best,     // the processor's instructions when it has them, else plain code
        Portable, // plain C++ on any processor
    };
    explicit Sha256(Engine engine = Engine::Best);

    void addData(QByteArrayView data);
    // The 32-byte digest of everything added; the hash starts again empty.
    QByteArray result();

    // Whether Engine::Best uses the processor's instructions on this machine.
    static bool processorHasInstructions();

private:
    using Blocks = void (*)(uint32_t state[8], const unsigned char *data, size_t blocks);
    void reset();
    Blocks m_blocks = nullptr;
    uint32_t m_state[8] = {};
    unsigned char m_buffer[64] = {};
    size_t m_buffered = 0;
    uint64_t m_length = 0;
};

} // namespace ostra
