#pragma once
// Small file helpers shared by the tests.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace ostra::test {

// The file's bytes, or "<missing>" when it cannot be read (never equal to real content).
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace ostra::test
