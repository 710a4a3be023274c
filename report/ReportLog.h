#pragma once
// The report log: the lines of the report view's text document.
//
// Lines count as text lines, not counting the empty line after a final line break. A decoded line
// goes after a final line break and brings its own; after text the operator typed without one, the
// break comes first. The operator may type in the view, and typed lines count like decoded ones.

#include "BlockDecoder.h"

#include <QString>

#include <string>
#include <vector>

class QTextDocument;

namespace ostra {

class ReportLog : public ReportLineSink
{
public:
    explicit ReportLog(QTextDocument *document);

    std::int64_t lineCount() const override;
    // A decoded line in Windows-1256 bytes.
    void appendLine(std::string_view line) override;
    void appendText(const QString &line);
    void clear();
    // Makes `text` the whole report again, unsaved: lines an earlier run left unsaved.
    void restore(const QString &text);

    // The whole report as a saved file holds it, lines separated by CR LF.
    QString text() const;
    // The same in Windows-1256, converted line by line. Throws UnrepresentableCharacterError
    // naming the first character that has no byte.
    QByteArray toWindows1256() const;

private:
    QTextDocument *m_document = nullptr;
};

// Lines as the decoder gives them, numbered after those of `log`, kept here until they have gone
// where they must go first.
class CollectedLines : public ReportLineSink
{
public:
    explicit CollectedLines(const ReportLineSink &log) : m_log(log) {}
    std::int64_t lineCount() const override
    {
        return m_log.lineCount() + std::int64_t(m_lines.size());
    }
    void appendLine(std::string_view line) override { m_lines.emplace_back(line); }
    const std::vector<std::string> &lines() const { return m_lines; }

private:
    const ReportLineSink &m_log;
    std::vector<std::string> m_lines;
};

} // namespace ostra
