#include "ArchiveBacklog.h"

#include "OutputFile.h"
#include "PlatformFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace ostra {
namespace {

constexpr char kVersion[] = "1";
constexpr int kFields = 14;

} // namespace

ArchiveBacklog::ArchiveBacklog(QString filePath) : m_path(std::move(filePath))
{
    if (!m_path.isEmpty()) {
        protectFromOutput(m_path);
    }
}

QByteArray ArchiveBacklog::lineOf(const ArchiveEntry &e)
{
    const auto number = [](qint64 value) { return QByteArray::number(value); };
    const auto text = [](const QString &value) { return value.toUtf8().toHex(); };
    return QByteArrayList{kVersion,
                          number(e.blockDate),
                          number(e.firstReading),
                          text(e.firstTime),
                          number(e.secondReading),
                          text(e.secondTime),
                          number(e.difference),
                          number(e.codeA),
                          number(e.codeB),
                          text(e.identifier),
                          e.raw.toHex(),
                          number(e.receivedAtMs),
                          text(e.source),
                          QByteArray("end")}
               .join('\t') +
           '\n';
}

std::optional<ArchiveEntry> ArchiveBacklog::entryOfLine(const QByteArray &line)
{
    const QByteArrayList fields = line.split('\t');
    if (fields.size() != kFields || fields[0] != kVersion || fields[13] != "end") {
        return std::nullopt;
    }
    bool ok = true;
    const auto number = [&](const QByteArray &field) {
        bool good = false;
        const qint64 value = field.toLongLong(&good);
        ok = ok && good;
        return value;
    };
    const auto text = [](const QByteArray &field) {
        return QString::fromUtf8(QByteArray::fromHex(field));
    };
    ArchiveEntry entry;
    entry.blockDate = number(fields[1]);
    entry.firstReading = std::int32_t(number(fields[2]));
    entry.firstTime = text(fields[3]);
    entry.secondReading = std::int32_t(number(fields[4]));
    entry.secondTime = text(fields[5]);
    entry.difference = std::int32_t(number(fields[6]));
    entry.codeA = int(number(fields[7]));
    entry.codeB = int(number(fields[8]));
    entry.identifier = text(fields[9]);
    entry.raw = QByteArray::fromHex(fields[10]);
    entry.receivedAtMs = number(fields[11]);
    entry.source = text(fields[12]);
    if (!ok) {
        return std::nullopt;
    }
    return entry;
}

void ArchiveBacklog::load()
{
    if (m_path.isEmpty() || !QFileInfo::exists(m_path)) {
        return;
    }
    QFile file;
    const Outcome<void> opened = openRegularFile(file, m_path, QIODevice::ReadOnly);
    if (!opened) {
        m_problem = opened.problem;
        return;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.endsWith('\n')) {
            // Cut short when the program stopped (its records are in the journal): what is
            // added later starts on a line of its own.
            m_cutTail = true;
            break;
        }
        if (std::optional<ArchiveEntry> entry = entryOfLine(line.chopped(1))) {
            m_entries.push_back(std::move(*entry));
        }
    }
    m_onDisk = m_entries.size();
}

bool ArchiveBacklog::keep(const std::vector<ArchiveEntry> &entries)
{
    m_entries.insert(m_entries.end(), entries.begin(), entries.end());
    if (m_path.isEmpty() || m_onDisk == m_entries.size()) {
        return true;
    }
    // Those a failed write left in memory only go first.
    QByteArray lines = m_cutTail ? QByteArray("\n") : QByteArray();
    for (size_t i = m_onDisk; i < m_entries.size(); ++i) {
        lines += lineOf(m_entries[i]);
    }
    QFile file;
    const Outcome<void> opened = openRegularFile(
        file, m_path, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    if (!opened) {
        m_problem = opened.problem;
        return false;
    }
    if (file.write(lines) != lines.size() || !syncToDisk(file)) {
        m_problem = whyFailed(file);
        return false;
    }
    m_onDisk = m_entries.size();
    m_cutTail = false;
    m_problem.clear();
    return true;
}

void ArchiveBacklog::clear()
{
    m_entries.clear();
    m_onDisk = 0;
    m_cutTail = false;
    m_problem.clear();
    if (!m_path.isEmpty()) {
        QFile::remove(m_path);
    }
}

} // namespace ostra
