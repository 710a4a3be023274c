#pragma once
// Decoding a capture of the line, as ostra12-decode does it (and ostra12-listen for --utf8).

#include "ReceivePath.h"
#include "StreamReport.h"

#include <string>

namespace ostra {

// What the tools say, in the reader's language. `text` turns one of the English printf formats
// below into the reader's (the same conversions in the same order); `summary` tells the
// counters. Left empty, both are English, as the plain decoder says them.
struct Wording
{
    std::string (*text)(const char *format) = nullptr;
    std::string (*summary)(const ReceiveCounters &counters) = nullptr;
};

// "ostra12-decode: 1234 bytes read, …" on standard error.
void printSummary(const ReceiveCounters &counters, const Wording &wording = {});

// Decodes `file` ("-": standard input) as it is read, in large chunks, so that memory stays
// bounded however long the input is and each chunk's lines are out before the next read. The
// report goes to standard output (UTF-8 with a converter), the summary and any error to standard
// error. Returns the exit status: 0, 1 when the report cannot be written, 2 when the input cannot
// be read (the summary then says where it was cut short).
int decodeCapture(const std::string &file, StreamReport::Utf8Converter utf8 = nullptr,
                  const Wording &wording = {});

} // namespace ostra
