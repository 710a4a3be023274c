#pragma once
// Shared by the archive tests: reading a real archive file back, and records made from bytes.

#include "BlockDecoder.h"
#include "RecordArchive.h"
#include "WorkedExample.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace ostra::test {

// `bytes` with the byte at `offset` set to `value`.
inline QByteArray withByte(QByteArray bytes, int offset, int value)
{
    bytes[offset] = char(value);
    return bytes;
}

// Every record the archive at `path` holds, as its report line without the number, in order.
inline QStringList archivedIdentities(const QString &path, const ArchiveFilter &filter = {})
{
    RecordArchive archive(path);
    QStringList identities;
    if (!archive.open()) {
        return {QStringLiteral("cannot open: ") + archive.problem()};
    }
    archive.forEach(filter, [&](const ArchiveEntry &entry) {
        identities << QString::fromLatin1(entry.reportLine(1).mid(6));
    });
    return identities;
}

// The report lines of a journal or a saved report, without their numbers: what the archive holds
// of them.
inline QStringList identitiesOf(const QByteArray &report)
{
    QStringList identities;
    for (const QByteArray &line : report.split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        if (!text.isEmpty()) {
            identities << QString::fromLatin1(text.mid(text.indexOf(' ') + 1));
        }
    }
    return identities;
}

inline QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// What SQLite itself says of the file: "ok" when it is sound.
inline QString integrityOf(const QString &path)
{
    QString result;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("integrity"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next()) {
                result = query.value(0).toString();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("integrity"));
    return result;
}

// The records of one block: the worked example's header and these records.
inline std::vector<Record> recordsOf(const QList<QByteArray> &recordSlots,
                                     const QByteArray &header = kExampleHeader)
{
    QByteArray block = header;
    block[4] = char(recordSlots.size() - 1);
    for (const QByteArray &slot : recordSlots) {
        block += slot;
    }
    std::vector<Record> records;
    decodeRecords(reinterpret_cast<const std::uint8_t *>(block.constData()), block.size(), records);
    return records;
}

// The archive's entries for `transfers` transfers of 15 records that `maker` generates, as
// received on Com1.
template <typename Maker> std::vector<ArchiveEntry> entriesOfTransfers(Maker &maker, int transfers)
{
    std::vector<ArchiveEntry> entries;
    for (int t = 0; t < transfers; ++t) {
        const QByteArray transfer = QByteArray::fromStdString(maker.transfer(15));
        const QByteArray block = transfer.mid(5, transfer.size() - 8); // "START" ... "END"
        std::vector<Record> records;
        decodeRecords(reinterpret_cast<const std::uint8_t *>(block.constData()), block.size(),
                      records);
        for (const Record &record : records) {
            entries.push_back(entryOf(record, 1700000000000LL, QStringLiteral("Com1")));
        }
    }
    return entries;
}

} // namespace ostra::test
