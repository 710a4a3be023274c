#include "ReportLog.h"

#include "ReportFile.h"
#include "ReportLines.h"
#include "Windows1256.h"

#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ostra {

namespace {

constexpr QChar kIsolateStart(0x2066); // LEFT-TO-RIGHT ISOLATE
constexpr QChar kIsolateEnd(0x2069);   // POP DIRECTIONAL ISOLATE

bool isIdentifierCharacter(QChar c)
{
    return c >= u'0' && c <= u'?';
}

// Appends the line's Windows-1256 bytes, less the marks the view adds for display (they have no
// byte, so nothing saved ever held one). On a character with no byte, its index in `line`.
std::optional<qsizetype> appendWithoutMarks(QStringView line, QByteArray &out)
{
    qsizetype start = 0;
    for (;;) {
        qsizetype mark = start;
        while (mark < line.size() && line[mark] != kIsolateStart && line[mark] != kIsolateEnd) {
            ++mark;
        }
        if (const std::optional<qsizetype> bad =
                appendWindows1256(line.mid(start, mark - start), out)) {
            return start + *bad;
        }
        if (mark == line.size()) {
            return std::nullopt;
        }
        start = mark + 1;
    }
}

} // namespace

ReportLog::ReportLog(QTextDocument *document) : m_document(document)
{
    m_edits = QObject::connect(m_document, &QTextDocument::contentsChanged, m_document, [this] {
        if (!m_changing) {
            m_bytesKnown = false;
            m_bytes = QByteArray(); // made again when they are next needed
        }
    });
}

ReportLog::~ReportLog()
{
    QObject::disconnect(m_edits);
}

QString ReportLog::shownLine(QString line)
{
    // "…012 12ب345": after the Arabic letter the bidirectional algorithm would show the three
    // digits before it ("12345ب"). A left-to-right isolate around them keeps the identifier as it
    // is written on the vehicle; the marks are for the eye only and are never saved.
    const qsizetype size = line.size();
    if (size >= 6 && line[size - 4].unicode() >= 0x0600 && line[size - 4].unicode() <= 0x06FF &&
        isIdentifierCharacter(line[size - 3]) && isIdentifierCharacter(line[size - 2]) &&
        isIdentifierCharacter(line[size - 1]) && isIdentifierCharacter(line[size - 5])) {
        line.insert(size - 3, kIsolateStart);
        line.append(kIsolateEnd);
    }
    return line;
}

QString ReportLog::withoutMarks(QString text)
{
    text.remove(kIsolateStart);
    text.remove(kIsolateEnd);
    return text;
}

std::int64_t ReportLog::lineCount() const
{
    const std::int64_t blocks = m_document->blockCount();
    // The last block is empty both in an empty document and after a final line break.
    return m_document->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

void ReportLog::appendLine(std::string_view line)
{
    keepBytesBeforeReceived();
    keepReceivedLine(line);
    const QScopedValueRollback changing(m_changing, true);
    insertShownLine(shownLine(fromWindows1256(line)));
}

void ReportLog::keepBytesBeforeReceived()
{
    if (!m_bytesKnown) {
        keepBytesOfDocument(); // before the document has the new lines
    }
    // After typed text that ends in a soft line break, received lines still start a paragraph of
    // their own: the file has an empty line between.
    const int last = m_document->characterCount() - 2; // before the end's own separator
    if (m_bytesKnown && last >= 0 && m_document->characterAt(last) == QChar::LineSeparator) {
        m_bytes.append(kLineEnd, kLineEndSize);
    }
}

void ReportLog::keepReceivedLine(std::string_view line)
{
    // A line break inside a line would split it in the document and not in the bytes.
    if (!m_bytesKnown || line.find_first_of("\r\n") != std::string_view::npos) {
        m_bytesKnown = false;
        m_bytes = QByteArray();
        return;
    }
    m_bytes.append(line.data(), qsizetype(line.size())).append(kLineEnd, kLineEndSize);
}

void ReportLog::insertShownLine(const QString &line)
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

void ReportLog::appendLines(const std::vector<std::string> &lines)
{
    if (lines.empty()) {
        return;
    }
    QString text;
    qsizetype size = 1;
    for (const std::string &line : lines) {
        size += qsizetype(line.size()) + 1;
    }
    text.reserve(size);
    keepBytesBeforeReceived();
    // As appendLine() does line by line: after a final line break each line brings its own;
    // after text typed without one, the break comes first.
    const bool afterBreak = m_document->lastBlock().length() <= 1;
    for (const std::string &line : lines) {
        if (!afterBreak || &line != &lines.front()) {
            text += QChar::ParagraphSeparator;
        }
        text += shownLine(fromWindows1256(line));
        keepReceivedLine(line);
    }
    if (afterBreak) {
        text += QChar::ParagraphSeparator;
    }
    const QScopedValueRollback changing(m_changing, true);
    QTextCursor cursor(m_document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    m_document->clearUndoRedoStacks();
}

void ReportLog::restore(const QByteArray &report)
{
    QStringList lines = fromWindows1256(std::string_view(report.constData(), size_t(report.size())))
                            .split(QStringLiteral("\r\n"));
    for (QString &line : lines) {
        line = shownLine(std::move(line));
    }
    m_document->setPlainText(lines.join(QLatin1Char('\n')));
    m_document->clearUndoRedoStacks();
    m_document->setModified(true);
}

namespace {

// The line number a received line starts with: five digits or more, then a space.
qsizetype lineNumberLength(const QString &line)
{
    qsizetype digits = 0;
    while (digits < line.size() && line[digits] >= u'0' && line[digits] <= u'9') {
        ++digits;
    }
    return digits >= 5 && digits < line.size() && line[digits] == u' ' ? digits : 0;
}

} // namespace

void ReportLog::removeFirstLines(std::int64_t count)
{
    if (count <= 0) {
        return;
    }
    if (count >= lineCount()) {
        clear();
        return;
    }
    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, int(count));
    cursor.removeSelectedText();
    std::int64_t position = 1;
    for (QTextBlock block = m_document->begin(); block.isValid();
         block = block.next(), ++position) {
        const QString text = block.text();
        const qsizetype digits = lineNumberLength(text);
        if (digits == 0 || text.left(digits).toLongLong() != position + count) {
            continue; // typed text, not a received line in its place
        }
        QTextCursor number(block);
        number.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, int(digits));
        number.insertText(QStringLiteral("%1").arg(position, 5, 10, QLatin1Char('0')));
    }
    cursor.endEditBlock();
    m_document->clearUndoRedoStacks();
    m_document->setModified(true);
}

void ReportLog::clear()
{
    {
        const QScopedValueRollback changing(m_changing, true);
        m_document->setPlainText(QString());
    }
    m_document->setModified(false);
    m_bytes = QByteArray();
    m_bytesKnown = true;
    m_bytesExact = true;
}

void releaseFreedMemory()
{
#ifdef __GLIBC__
    // glibc keeps freed memory for later use; a long report's worth would stay with the process.
    malloc_trim(0);
#endif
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
        if (const std::optional<qsizetype> bad = appendWithoutMarks(text, bytes)) {
            throw unrepresentableCharacter(line, codePointAt(text, *bad));
        }
        if (lineEnd == end) {
            break;
        }
        bytes.append(kLineEnd, kLineEndSize);
        ++line;
        piece = lineEnd + 1;
    }
    return bytes;
}

std::function<bool(QByteArray &piece)> ReportLog::windows1256Pieces() const
{
    if (!m_bytesKnown || !m_bytesExact) {
        return piecesOfDocument(); // a character with no byte is named as the pieces are made
    }
    // The kept bytes end every line in CR LF; a file separates lines by CR LF, so a last line
    // without a break (typed, or cut when the power went) has none.
    const int last = m_document->characterCount() - 2; // before the end's own separator
    const QChar lastCharacter = last >= 0 ? m_document->characterAt(last) : QChar();
    const bool endsInBreak = last < 0 || lastCharacter == QChar::ParagraphSeparator ||
                             lastCharacter == QChar::LineSeparator;
    const QByteArray bytes = m_bytes; // shared: lines that come meanwhile do not change the save
    const qsizetype size = endsInBreak ? bytes.size() : bytes.size() - kLineEndSize;
    auto at = std::make_shared<qsizetype>(0);
    return [bytes, size, at](QByteArray &piece) {
        constexpr qsizetype kPiece = 1 << 20;
        if (*at >= size) {
            piece.clear();
            return false;
        }
        const qsizetype length = std::min(kPiece, size - *at);
        piece = QByteArray::fromRawData(bytes.constData() + *at, length);
        *at += length;
        return true;
    };
}

std::function<bool(QByteArray &piece)> ReportLog::piecesOfDocument() const
{
    // The document's own text a stretch at a time (a selection copies just that stretch, with
    // U+2029 between lines), which is as quick as one copy of it all and holds far less.
    constexpr int kCharacters = 1 << 19;
    struct Position
    {
        int at = 0;
        qint64 line = 1;
    };
    auto position = std::make_shared<Position>();
    QTextDocument *document = m_document;
    return [position, document](QByteArray &piece) {
        piece.clear();
        const int total = document->characterCount() - 1; // less the end's own separator
        if (position->at >= total) {
            return false;
        }
        int end = std::min(position->at + kCharacters, total);
        if (end < total && document->characterAt(end - 1).isHighSurrogate()) {
            --end; // a pair is converted whole
        }
        QTextCursor cursor(document);
        cursor.setPosition(position->at);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        const QString text = cursor.selectedText();
        position->at = end;
        piece.reserve(text.size() + text.size() / 32);
        const QChar *from = text.constData();
        const QChar *const stop = from + text.size();
        while (from <= stop) {
            // A soft line break typed in the view is a line break in the file too.
            const QChar *lineEnd = std::find_if(from, stop, [](QChar c) {
                return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
            });
            const QStringView line(from, lineEnd - from);
            if (const std::optional<qsizetype> bad = appendWithoutMarks(line, piece)) {
                throw unrepresentableCharacter(position->line, codePointAt(line, *bad));
            }
            if (lineEnd == stop) {
                break;
            }
            piece.append(kLineEnd, kLineEndSize);
            ++position->line;
            from = lineEnd + 1;
        }
        return true;
    };
}

QByteArray ReportLog::toJournal() const
{
    if (!m_bytesKnown) {
        keepBytesOfDocument();
    }
    return m_bytes;
}

void ReportLog::keepBytesOfDocument() const
{
    const QString raw = m_document->toRawText();
    QByteArray bytes;
    bytes.reserve(raw.size() + m_document->blockCount() + 2);
    bool exact = true;
    const QChar *const begin = raw.constData();
    const QChar *const end = begin + raw.size();
    // Every piece between line breaks is a line, a soft break typed in the view included, but
    // for the empty one after a final break.
    for (const QChar *piece = begin; piece < end;) {
        const QChar *lineEnd = std::find_if(piece, end, [](QChar c) {
            return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
        });
        QStringView text(piece, lineEnd - piece);
        while (const std::optional<qsizetype> bad = appendWithoutMarks(text, bytes)) {
            bytes.append('?');
            exact = false;
            const qsizetype skip = text[*bad].isHighSurrogate() && *bad + 1 < text.size() ? 2 : 1;
            text = text.mid(*bad + skip);
        }
        bytes.append(kLineEnd, kLineEndSize);
        if (lineEnd == end) {
            break;
        }
        piece = lineEnd + 1;
    }
    m_bytes = std::move(bytes);
    m_bytesKnown = true;
    m_bytesExact = exact;
}

} // namespace ostra
