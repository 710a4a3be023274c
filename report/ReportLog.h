#pragma once
// The report log: the lines of the report view's text document.
//
// Lines count as text lines, not counting the empty line after a final line break. A decoded line
// goes after a final line break and brings its own; after text the operator typed without one, the
// break comes first. The operator may type in the view, and typed lines count like decoded ones.

#include "BlockDecoder.h"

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

    std::int64_t lineCount() const override;
    // A decoded line as the view shows it: with marks that keep the identifier in its written
    // order (never saved, journalled or archived), and the text without them.
    static QString shownLine(QString line);
    static QString withoutMarks(QString text);
    // A decoded line in Windows-1256 bytes.
    void appendLine(std::string_view line) override;
    void appendText(const QString &line);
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
    // The same a piece of about 1 MiB at a time, for saving: the pieces are made as they are
    // asked for, from the document's lines, so that no copy of the whole report is held.
    std::function<bool(QByteArray &piece)> windows1256Pieces() const;
    // The report as the journal keeps it: every line ending in CR LF. A character with no byte in
    // Windows-1256 becomes "?" there (a save names it instead); the lines stay the same lines.
    QByteArray toJournal() const;

private:
    QTextDocument *m_document = nullptr;
};

// Gives memory that was freed back to the system, where the C library keeps it otherwise. The
// view frees a cleared report's lines once the event loop has run.
void releaseFreedMemory();

} // namespace ostra
