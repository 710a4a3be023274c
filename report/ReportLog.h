#pragma once
// The report log: the lines of the report view's text document.
//
// Lines count as text lines, not counting the empty line after a final line break. A decoded line
// goes after a final line break and brings its own; after text the operator typed without one, the
// break comes first. The operator may type in the view, and typed lines count like decoded ones.

#include "BlockDecoder.h"

#include <QByteArray>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QTextDocument;

namespace ostra {

class ReportLog : public ReportLineSink
{
public:
    explicit ReportLog(QTextDocument *document);
    ~ReportLog();
    ReportLog(const ReportLog &) = delete;
    ReportLog &operator=(const ReportLog &) = delete;

    std::int64_t lineCount() const override;
    // A decoded line as the view shows it: with marks that keep the identifier in its written
    // order (never saved, journalled or archived), and the text without them.
    static QString shownLine(QString line);
    static QString withoutMarks(QString text);
    // A decoded line in Windows-1256 bytes.
    void appendLine(std::string_view line) override;
    // Decoded lines in Windows-1256 bytes, in one change of the document: the view lays out and
    // scrolls once for all of them.
    void appendLines(const std::vector<std::string> &lines);
    void clear();
    // Makes `report` (Windows-1256, lines ending in CR LF, the last perhaps cut short) the whole
    // report again, unsaved: the report as an earlier run left it.
    void restore(const QByteArray &report);
    // Takes away the first `count` lines. The received lines after them are numbered again from
    // 00001, so that no number stands twice once more lines come.
    void removeFirstLines(std::int64_t count);

    // The whole report as a saved file holds it: Windows-1256, lines separated by CR LF, converted
    // line by line. Throws unrepresentableCharacter()'s
    // Error, naming the first character that has no byte.
    QByteArray toWindows1256() const;
    // The same a piece of about 1 MiB at a time, for saving, without a second copy of the
    // report: pieces of the lines' bytes as they were kept, or, after an edit the bytes do not
    // follow yet, made from the document's lines as they are asked for.
    std::function<bool(QByteArray &piece)> windows1256Pieces() const;
    // The report as the journal keeps it: every line ending in CR LF. A character with no byte in
    // Windows-1256 becomes "?" there (a save names it instead); the lines stay the same lines.
    QByteArray toJournal() const;

private:
    void insertShownLine(const QString &line);
    // Makes the kept bytes ready for received lines.
    void keepBytesBeforeReceived();
    // Adds a received line to the kept bytes, while they are known.
    void keepReceivedLine(std::string_view line);
    void keepBytesOfDocument() const;
    std::function<bool(QByteArray &piece)> piecesOfDocument() const;

    QTextDocument *m_document = nullptr;
    QMetaObject::Connection m_edits;
    // This log is changing the document itself: the change is not the operator's, and m_bytes
    // follow it there.
    bool m_changing = false;
    // The report's lines in Windows-1256, each ending in CR LF, kept as received lines come, so
    // that a save writes them as they are instead of converting the whole document back. An
    // edit by the operator (typing, undo) leaves them unknown until they are made again from the
    // document, by the journal's next copy or the next received lines.
    mutable QByteArray m_bytes;
    mutable bool m_bytesKnown = false;
    mutable bool m_bytesExact = true; // no character had to become "?"
};

// Gives memory that was freed back to the system, where the C library keeps it otherwise. The
// view frees a cleared report's lines once the event loop has run.
void releaseFreedMemory();

} // namespace ostra
