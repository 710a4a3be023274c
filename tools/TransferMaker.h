#pragma once
// Realistic transfers for benchmarks and the simulated device: "START", a header and up to
// fifteen records with every field valid, "END".

#include <cstdint>
#include <random>
#include <string>

namespace ostra {

class TransferMaker
{
public:
    explicit TransferMaker(std::uint32_t seed) : m_random(seed) {}

    std::string block(int records);
    std::string transfer(int records) { return "START" + block(records) + "END"; }

private:
    int below(int n) { return static_cast<int>(m_random() % static_cast<std::uint32_t>(n)); }
    std::uint8_t bcd(int value)
    {
        return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
    }
    std::mt19937 m_random;
};

} // namespace ostra
