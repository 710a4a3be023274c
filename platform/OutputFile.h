#pragma once
// Where the program's outputs go (exports, totals, PDFs, saved reports).
//
// A name that leads to a regular file, or to nothing yet, is written whole or not at all: a file
// beside it takes the bytes and then its name. A name that leads to a character device, a FIFO
// or a socket is written directly and never replaced (a rename over /dev/null would put a file in
// its place). A folder is refused. "-" is standard output.
//
// The files the program keeps for itself (the archive and its companions, the journal) are never
// an output: they are registered with protectFromOutput() and compared as files (device and
// inode, through links), and by name for a companion that does not exist yet.

#include "Error.h"

#include <QString>

#include <memory>

class QFile;
class QIODevice;
class QSaveFile;

namespace ostra {

// `path` (and, when `withCompanions`, its SQLite companions -wal, -shm and -journal) is the
// program's own for as long as the process runs.
void protectFromOutput(const QString &path, bool withCompanions = false);
// Why `path` cannot be an output (one of the program's own files, a folder); empty when it can.
QString whyNotAnOutput(const QString &path);
// Whether `path` leads to something that is not a regular file or a folder (a device, a FIFO,
// a socket): such a thing is written directly, never replaced.
bool isSpecialFile(const QString &path);

class OutputFile
{
public:
    explicit OutputFile(QString target);
    ~OutputFile(); // what was not committed is dropped: an old file stays as it was
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // "standard output" or the path as the operator wrote it, for messages.
    QString name() const;
    bool isStandardOutput() const;

    Outcome<void> open();
    // Valid between open() and commit().
    QIODevice *device() const;
    // Every byte of `bytes`, or false (the reason comes with commit()).
    bool write(const QByteArray &bytes);
    // Puts what was written in place; a failed write earlier, a flush or a rename that fails is
    // told here with the system's reason, and then nothing new stays behind.
    Outcome<void> commit();
    // Nothing is put in place.
    void cancel();

private:
    QString failure(const QString &reason) const;

    QString m_target;
    std::unique_ptr<QSaveFile> m_save;
    std::unique_ptr<QFile> m_direct; // a device, a FIFO or standard output
    QString m_writeProblem;
};

} // namespace ostra
