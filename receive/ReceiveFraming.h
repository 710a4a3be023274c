#pragma once
// Frames the received characters into blocks: "START", the block, "END".
//
// The device sends nothing else, and nothing tells where a block ends but the marker, so the
// rules are plain: every read stores one byte; "START" anywhere in what came since the last reset
// throws away what was collected; "END" hands over everything stored since, less its own three
// bytes. Markers are found at the tail of what arrived, so a byte costs the same however long the
// line has gone without one, and the store is a fixed array however long it goes on.

#include <array>
#include <cstdint>
#include <string_view>

namespace ostra {

class ReceiveFraming
{
public:
    // The largest block that is ever decoded (256 bytes) plus the three bytes of "END", which are
    // stored before they are recognised. Bytes past this are counted but not kept: such a block
    // is too long to be decoded anyway.
    static constexpr std::int64_t kBufferCapacity = 256 + 3;

    // One read of the port's input (normally one character). Stores its first byte, or a zero
    // byte when the read is empty. Returns true when "END" completed a block; the block then
    // stays readable through blockData()/blockLength() until the next call.
    bool receive(std::string_view read)
    {
        if (read.size() == 1) { // the usual case: one character per event
            store(static_cast<std::uint8_t>(read[0]));
            return scan(static_cast<std::uint8_t>(read[0]));
        }
        store(read.empty() ? 0 : static_cast<std::uint8_t>(read[0]));
        return scanMany(read);
    }

    // Forgets what was collected, as "START" does: a new session of the line begins.
    void startOver()
    {
        reset();
        m_transferUnderWay = false;
    }
    // "START" came and its "END" has not yet: a device that goes now cuts the transfer off.
    bool transferUnderWay() const { return m_transferUnderWay; }

    const std::uint8_t *blockData() const { return m_rxBuffer.data(); }
    // Bytes between the reset and "END". May exceed kBufferCapacity (only the first bytes are
    // kept) or be negative when reads that carried several characters at once held the marker.
    std::int64_t blockLength() const { return m_blockLength; }

    // Bytes stored since the last reset (what was RxCount).
    std::int64_t pendingCount() const { return m_rxCount; }

private:
    static constexpr std::uint64_t kStart = 0x5354415254; // "START"
    static constexpr std::uint64_t kEnd = 0x454E44;       // "END"

    void store(std::uint8_t byte)
    {
        if (m_rxCount < kBufferCapacity) {
            m_rxBuffer[static_cast<std::size_t>(m_rxCount)] = byte;
        }
        if (m_rxCount < INT64_MAX) {
            ++m_rxCount;
        }
    }

    // Shifts one character of the received text into the marker window.
    void shiftIn(std::uint8_t byte)
    {
        m_recent = (m_recent << 8) | byte;
        if (m_recentLength < 5) {
            ++m_recentLength;
        }
    }
    bool windowEndsWithStart() const
    {
        return m_recentLength >= 5 && (m_recent & 0xFFFFFFFFFFu) == kStart;
    }
    bool windowEndsWithEnd() const { return m_recentLength >= 3 && (m_recent & 0xFFFFFFu) == kEnd; }

    // One character of received text. Returns true on "END".
    bool scan(std::uint8_t byte)
    {
        shiftIn(byte);
        if (windowEndsWithStart()) {
            reset();
            m_transferUnderWay = true;
            return false;
        }
        if (windowEndsWithEnd()) {
            endBlock();
            return true;
        }
        return false;
    }

    // A read of several characters: "START" anywhere in it wins over "END" anywhere in it.
    bool scanMany(std::string_view read)
    {
        bool sawStart = false;
        bool sawEnd = false;
        for (const char c : read) {
            shiftIn(static_cast<std::uint8_t>(c));
            sawStart = sawStart || windowEndsWithStart();
            sawEnd = sawEnd || windowEndsWithEnd();
        }
        if (sawStart) {
            reset();
            m_transferUnderWay = true;
            return false;
        }
        if (sawEnd) {
            endBlock();
            return true;
        }
        return false;
    }

    void endBlock()
    {
        m_blockLength = m_rxCount - 3;
        reset();
        m_transferUnderWay = false;
    }

    void reset()
    {
        m_rxCount = 0;
        m_recent = 0;
        m_recentLength = 0;
    }

    std::array<std::uint8_t, kBufferCapacity> m_rxBuffer{};
    std::int64_t m_rxCount = 0;
    std::int64_t m_blockLength = 0;
    // The last characters received since the reset, newest in the low byte: all of the received
    // text that a marker completed by the next character could still begin in.
    std::uint64_t m_recent = 0;
    int m_recentLength = 0;
    bool m_transferUnderWay = false;
};

} // namespace ostra
