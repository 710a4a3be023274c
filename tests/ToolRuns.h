#pragma once
// Running the command-line tools as an operator does, and what they leave behind.

#include "TestFiles.h"
#include "TransferMaker.h"
#include "WorkedExample.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

namespace ostra::test {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// `prepare` runs in the child before the program (to change its user, for instance);
// `standardOutput` names a file to take its standard output instead of the test.
inline Run run(const QString &program, const QStringList &arguments,
               const std::function<void()> &prepare = {}, const QString &standardOutput = {})
{
    QProcess process;
    if (prepare) {
        process.setChildProcessModifier(prepare);
    }
    if (!standardOutput.isEmpty()) {
        process.setStandardOutputFile(standardOutput, QIODevice::Append);
    }
    process.start(program, arguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// Another program (the sqlite3 shell) takes the archive's write lock and keeps it until it is
// told "COMMIT;".
inline void holdArchive(QProcess &holder, const QString &archive)
{
    holder.start("sqlite3", {archive});
    // It waits for the probe below should the two meet: without a timeout the shell's BEGIN
    // would fail at once, and the archive would never be held.
    holder.write(".timeout 10000\nBEGIN EXCLUSIVE;\n");
    // Held once nobody else may begin writing.
    QTRY_VERIFY(run("sqlite3", {archive, "BEGIN IMMEDIATE; ROLLBACK;"}).exitCode != 0);
}

inline Run archiveTool(const QString &archive, const QStringList &arguments,
                       const std::function<void()> &prepare = {},
                       const QString &standardOutput = {})
{
    return run(QStringLiteral(OSTRA12_ARCHIVE_TOOL), QStringList{"--archive", archive} + arguments,
               prepare, standardOutput);
}

// A capture of `transfers` generated transfers, as the line brings them, all of one day (the
// archive exports in block-date order, then in order of arrival).
inline QByteArray capture(unsigned seed, int transfers, int records = 15)
{
    TransferMaker maker(seed);
    QByteArray bytes;
    for (int i = 0; i < transfers; ++i) {
        QByteArray transfer = QByteArray::fromStdString(maker.transfer(records));
        transfer.replace(5, 4, kExampleHeader.left(4)); // the header's date: 1391/05/12
        bytes += transfer + "\r\n";                     // what a line may carry between transfers
    }
    return bytes;
}

} // namespace ostra::test
