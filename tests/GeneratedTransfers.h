#pragma once
// The lines that the simulator's generated transfers give, decoded alone as the window decodes
// them: what a test that streams them expects to see.

#include "BlockDecoder.h"
#include "ReceivePath.h"
#include "TransferMaker.h"

#include <string>
#include <vector>

namespace ostra::test {

// Windows-1256 lines, in order, numbered from 00001.
inline std::vector<std::string> decodedLines(unsigned seed, int transfers, int records)
{
    TransferMaker maker(seed);
    ReceivePath path;
    CollectedLines lines(0);
    for (int i = 0; i < transfers; ++i) {
        path.feed(maker.transfer(records), lines);
    }
    return lines.takeLines();
}

} // namespace ostra::test
