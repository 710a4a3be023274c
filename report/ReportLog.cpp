#include "ReportLog.h"

#include "ReportFile.h"
#include "Windows1256.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ostra {

ReportLog::ReportLog(QTextDocument *document) : m_document(document) {}

std::int64_t ReportLog::lineCount() const
{
    const std::int64_t blocks = m_document->blockCount();
    // The last block is empty both in an empty document and after a final line break.
    return m_document->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

void ReportLog::appendLine(std::string_view line) { appendText(fromWindows1256(line)); }

void ReportLog::appendText(const QString &line)
{
    QTextCursor cursor(m_document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock(); // one change for the view to lay out, not two
    if (m_document->lastBlock().length() <= 1) {
        cursor.insertText(line);
        cursor.insertBlock();
    } else {
        cursor.insertBlock();
        cursor.insertText(line);
    }
    cursor.endEditBlock();
    // Decoded lines are the record of what the device sent: an undo must not take them away, and
    // an undo history of every line would grow without end on a long session.
    m_document->clearUndoRedoStacks();
}

void ReportLog::restore(const QString &text)
{
    m_document->setPlainText(text);
    m_document->clearUndoRedoStacks();
    m_document->setModified(true);
}

void ReportLog::clear()
{
    m_document->setPlainText(QString());
    m_document->setModified(false);
}

void releaseFreedMemory()
{
#ifdef __GLIBC__
    // glibc keeps freed memory for later use; a long report's worth would stay with the process.
    malloc_trim(0);
#endif
}

QString ReportLog::text() const
{
    QString text;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (block != m_document->begin()) {
            text += QStringLiteral("\r\n");
        }
        // A soft line break typed in the view is a line break in the file too.
        text += block.text().replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    }
    return text;
}

QByteArray ReportLog::toWindows1256() const
{
    // The document's own text in one copy (lines end in U+2029) is far quicker to walk than its
    // blocks one by one.
    const QString raw = m_document->toRawText();
    QByteArray bytes;
    bytes.reserve(raw.size() + m_document->blockCount());
    qint64 line = 1;
    const QChar *const begin = raw.constData();
    const QChar *const end = begin + raw.size();
    for (const QChar *piece = begin; piece <= end;) {
        // A soft line break typed in the view is a line break in the file too.
        const QChar *lineEnd = std::find_if(piece, end, [](QChar c) {
            return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
        });
        const QStringView text(piece, lineEnd - piece);
        if (const std::optional<qsizetype> bad = appendWindows1256(text, bytes)) {
            throw UnrepresentableCharacterError(line, codePointAt(text, *bad));
        }
        if (lineEnd == end) {
            break;
        }
        bytes.append("\r\n", 2);
        ++line;
        piece = lineEnd + 1;
    }
    return bytes;
}

} // namespace ostra
