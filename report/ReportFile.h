#pragma once

#include "Error.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace ostra {

// The file a save to `path` writes: the end of its chain of symbolic links, or `path` itself.
// Throws Error when the chain does not end.
QString saveTarget(const QString &path);

// Writes `bytes` to `path`. Every write, the flush to disk and the final rename are checked, and
// after any failure the file that was there is left exactly as it was, with nothing new beside
// it. The new content goes to a temporary file next to the old one that then takes its place;
// in a folder where no file can be made but the old file may be written, it is written in place
// and the old bytes are put back if that fails. A link is followed to its end; a file marked
// read-only is not replaced. Throws Error with the reason.
void saveReportFile(const QByteArray &bytes, const QString &path);

// The bytes to save, a piece at a time, so that a long report is never held twice over: each
// call puts the next piece in `piece` (emptied first) and says whether there was one. It may
// throw (a character with no byte): the save then fails as any other, leaving the file as it was.
using SavePieces = std::function<bool(QByteArray &piece)>;
void saveReportFile(const SavePieces &pieces, const QString &path);

} // namespace ostra
