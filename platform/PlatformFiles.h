#pragma once

#include "Error.h"

#include <QFile>
#include <QString>

namespace ostra {

// Pushes what the file holds to the disk: a full disk or a failing device shows here at the
// latest. False when it does not get there.
bool syncToDisk(QFile &file);

// Makes a rename or a new file in `folder` lasting: the folder's own entry goes to the disk.
void syncFolder(const QString &folder);

// Gives `from` the name `to`, replacing what is there in one step (on Windows, written through).
// False, with the system's reason to hand, when it cannot.
bool replaceFile(const QString &from, const QString &to);

// The system's reason for the call that just failed (errno; on Windows, GetLastError()).
QString lastSystemError();

// Why a write or a flush to disk failed: the file's own error, or else the system's.
QString whyFailed(const QFile &file);

// Opens `path` for `mode` only when it is a regular file reached without following a link (on
// Windows: when it is a regular file). A FIFO, a device, a folder or a link is refused without
// blocking, and the problem says what it is.
Outcome<void> openRegularFile(QFile &file, const QString &path, QIODevice::OpenMode mode);

} // namespace ostra
