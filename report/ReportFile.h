#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>

namespace ostra {

class ReportSaveError : public std::runtime_error
{
public:
    explicit ReportSaveError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The report holds a character that Windows-1256 has no byte for, not even a best fit.
class UnrepresentableCharacterError : public ReportSaveError
{
public:
    UnrepresentableCharacterError(qint64 line, char32_t codePoint);
    qint64 line() const { return m_line; }
    char32_t codePoint() const { return m_codePoint; }
    // "Line 3 holds “中” (U+4E2D), which Windows-1256 cannot represent."
    QString sentence() const;

private:
    qint64 m_line;
    char32_t m_codePoint;
};

// The file a save to `path` writes: the end of its chain of symbolic links, or `path` itself.
// Throws ReportSaveError when the chain does not end.
QString saveTarget(const QString &path);

// Writes `bytes` to `path`. Every write, the flush to disk and the final rename are checked, and
// after any failure the file that was there is left exactly as it was, with nothing new beside
// it. The new content goes to a temporary file next to the old one that then takes its place;
// in a folder where no file can be made but the old file may be written, it is written in place
// and the old bytes are put back if that fails. A link is followed to its end; a file marked
// read-only is not replaced. Throws ReportSaveError with the reason.
void saveReportFile(const QByteArray &bytes, const QString &path);

// The bytes to save, a piece at a time, so that a long report is never held twice over: each
// call puts the next piece in `piece` (emptied first) and says whether there was one. It may
// throw (a character with no byte): the save then fails as any other, leaving the file as it was.
using SavePieces = std::function<bool(QByteArray &piece)>;
void saveReportFile(const SavePieces &pieces, const QString &path);

} // namespace ostra
