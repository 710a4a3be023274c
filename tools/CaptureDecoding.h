#pragma once
// Decoding a capture of the line, as ostra12-decode does it (and ostra12-listen for --utf8).

#include "ReceivePath.h"
#include "StreamReport.h"

#include <string>

namespace ostra {

// "ostra12-decode: 1234 bytes read, …" on standard error.
void printSummary(const ReceiveCounters &counters);

// Decodes `file` ("-": standard input) as it is read, in large chunks, so that memory stays
// bounded however long the input is and each chunk's lines are out before the next read. The
// report goes to standard output (UTF-8 with a converter), the summary and any error to standard
// error. Returns the exit status: 0, 1 when the report cannot be written, 2 when the input cannot
// be read (the summary then says where it was cut short).
int decodeCapture(const std::string &file, StreamReport::Utf8Converter utf8 = nullptr);

} // namespace ostra
