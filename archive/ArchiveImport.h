#pragma once
// Importing a file into the archive: a raw capture of the line ("START", a block, "END", as the
// device sends them) or a saved report (lines in the report's columns). The form decides, not a
// word: a typed note may say "END of shift". Records are stored in batches of one transaction
// each, as they are read, so that memory stays small however long the file and a window or
// another import waiting for the archive never waits long. ostra12-archive import and the
// archive window's Import… both go through here.

#include "ReceivePath.h"
#include "RecordArchive.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace ostra {

struct ImportOutcome
{
    enum class Failure
    {
        None,
        CannotRead,    // the file could not be read (problem says why)
        ArchiveFailed, // the archive could not be written (problem says why)
        NoRecords,     // neither a capture nor a saved report
        Stopped        // the progress said stop; the batches before it are archived
    };
    Failure failure = Failure::None;
    QString problem;
    bool report = false; // a saved report; otherwise a capture of the line
    qint64 records = 0;  // records read and archived (those already there included)
    qint64 alreadyThere = 0;
    ReceiveCounters blocks;       // a capture's blocks, the rejected ones with their reasons
    bool lastTransferCut = false; // a capture ends after "START" with no "END"
    qint64 bytesOfCutTransfer = 0;
    // A report's lines that are not records: the first few with their numbers, and how many.
    QList<QPair<qint64, QByteArray>> notRecordsShown;
    qint64 notRecords = 0;
};

// Told now and then the bytes read of the file's bytes and the records archived so far; false
// stops the import after the batch in hand (what was archived before stays: each batch is whole).
using ImportProgress = std::function<bool(qint64 bytesRead, qint64 bytesInAll, qint64 records)>;

ImportOutcome importFile(ArchiveStore &archive, const QString &path,
                         const ImportProgress &progress = {});

} // namespace ostra
