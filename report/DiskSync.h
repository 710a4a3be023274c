#pragma once

#include <QFile>

namespace ostra {

// Pushes what the file holds to the disk: a full disk or a failing device shows here at the
// latest. False when it does not get there.
bool syncToDisk(QFile &file);

// The system's reason for the call that just failed (errno; on Windows, GetLastError()).
QString lastSystemError();

// Why a write or a flush to disk failed: the file's own error, or else the system's.
QString whyFailed(const QFile &file);

} // namespace ostra
