#include "TransferMaker.h"

#include <algorithm>

namespace ostra {

std::string TransferMaker::block(int records)
{
    records = std::clamp(records, 1, 15);
    std::string block(16 * static_cast<size_t>(records + 1), '\0');
    auto put = [&block](size_t offset, int value) {
        block[offset] = static_cast<char>(static_cast<std::uint8_t>(value));
    };
    const int year = 1390 + below(20);
    put(0, year >> 8);
    put(1, year & 0xFF);
    put(2, 1 + below(12));
    put(3, 1 + below(29));
    put(4, records - 1);
    for (int i = 1; i <= records; ++i) {
        const size_t r = 16 * static_cast<size_t>(i);
        const int first = below(1000000);
        const int second = below(1000000);
        put(r + 0, bcd(below(100)));
        put(r + 1, (1 + below(12)) << 4 | below(10)); // letter code 1-12, then a digit
        put(r + 2, bcd(below(100)));
        put(r + 3, bcd(first / 10000));
        put(r + 4, bcd(first / 100 % 100));
        put(r + 5, bcd(first % 100));
        put(r + 6, bcd(second / 10000));
        put(r + 7, bcd(second / 100 % 100));
        put(r + 8, bcd(second % 100));
        put(r + 9, bcd(below(24)));
        put(r + 10, bcd(below(60)));
        put(r + 11, bcd(below(24)));
        put(r + 12, bcd(below(60)));
        put(r + 13, below(256));
        put(r + 15, below(256));
    }
    // Block bytes that happen to spell a marker would cut the transfer short on the line, as
    // they would from the real device; a realistic generator keeps clear of them.
    for (size_t at = block.find("END"); at != std::string::npos; at = block.find("END")) {
        block[at + 2] = 'C';
    }
    for (size_t at = block.find("START"); at != std::string::npos; at = block.find("START")) {
        block[at + 4] = 'U';
    }
    return block;
}

} // namespace ostra
