#pragma once
// What the running program is: its version, the day it was built, and the SHA-256 of its own
// executable, so that a report or a ticket names the program that made it and anyone can check
// the file on the PC is that program.

#include <QString>

namespace ostra {

struct ProgramIdentity
{
    QString version;   // "1.0.0"
    QString buildDate; // "2026-12-16" (UTC)
    QString digest;    // the executable's SHA-256 in hex; empty when it cannot be read

    // The first 16 hex digits of the digest, upper case, as people compare them.
    QString shortDigest() const { return digest.left(16).toUpper(); }
    // "1.0.0, built 2026-12-16, SHA-256 3F9A07C211B8E4D0".
    QString text() const;
};

// The running program's identity; its file is read once, the first time.
const ProgramIdentity &programIdentity();

} // namespace ostra
