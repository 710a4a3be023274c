// The registry-export file format: what it reads, what it refuses, and that it writes back what
// it read.

#include "PortSettingsStore.h"
#include "RegistryExport.h"
#include "RegistryFiles.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

using namespace ostra;
using ostra::test::kRichFile;
using ostra::test::writeFile;

namespace {

// Puts the bytes behind an in-memory device, so the reader sees exactly them and no file is
// involved. The answer is the reader's own verdict; malformedFiles drops the map, since a refused
// read makes no promise about it.
bool parse(const QByteArray &bytes, QSettings::SettingsMap &map)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readRegistryExport(buffer, map);
}

QByteArray serialise(const QSettings::SettingsMap &map)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeRegistryExport(buffer, map);
    return buffer.data();
}

const QString kOstra = QStringLiteral("HKEY_CURRENT_USER\\Software\\Velmo\\Ostra12");

} // namespace

class TestRegistryExport : public QObject
{
    Q_OBJECT

private slots:
    void readsTypedValues()
    {
        QSettings::SettingsMap map;
        QVERIFY(parse(kRichFile, map));
        // The type is compared before the value, because toUInt would also turn the text "3" into
        // 3 and hide a number that was read as a string.
        QCOMPARE(map.value(registrySettingsKey(kOstra, "Port")).typeId(), int(QMetaType::UInt));
        QCOMPARE(map.value(registrySettingsKey(kOstra, "Port")).toUInt(), 3u);
        QCOMPARE(map.value(registrySettingsKey(kOstra, "Baud")).toString(),
                 QStringLiteral("19200"));
        // Both the key path and the value name hold a slash, which QSettings also uses between
        // groups, so the lookup goes through registrySettingsKey and not through a path joined by
        // hand.
        QCOMPARE(map.value(registrySettingsKey("HKEY_CURRENT_USER\\Software\\Other/Program", "a/b"))
                     .toString(),
                 QStringLiteral("slash \"quoted\" \\ back"));
    }

    void writesBackWhatItRead()
    {
        QSettings::SettingsMap map;
        QVERIFY(parse(kRichFile, map));
        // Sections come out sorted; this file already is, so it comes back byte for byte.
        QCOMPARE(serialise(map), kRichFile);
    }

    void malformedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no header") << QByteArray("[HKEY_CURRENT_USER\\X]\r\n\"A\"=\"b\"\r\n");
        QTest::newRow("binary junk") << QByteArray("\x01\x02\x03garbage", 10);
        QTest::newRow("value before any key") << QByteArray("REGEDIT4\r\n\"A\"=\"b\"\r\n");
        QTest::newRow("bad dword") << QByteArray("REGEDIT4\r\n[K]\r\n\"Port\"=dword:xyz\r\n");
        // Nine hex digits: 0x123456789 does not fit the 32 bits of a dword, so it must be refused
        // and not cut short.
        QTest::newRow("dword too long")
            << QByteArray("REGEDIT4\r\n[K]\r\n\"Port\"=dword:123456789\r\n");
        QTest::newRow("unterminated string") << QByteArray("REGEDIT4\r\n[K]\r\n\"Baud\"=\"96\r\n");
        QTest::newRow("unterminated key") << QByteArray("REGEDIT4\r\n[K\r\n");
        QTest::newRow("unknown value kind") << QByteArray("REGEDIT4\r\n[K]\r\n\"A\"=qword:1\r\n");
        // Found by fuzzing: these read, but did not write back as they were read.
        QTest::newRow("hex running on past the end")
            << QByteArray("REGEDIT4\r\n[K]\r\n\"Blob\"=hex:01,02, \\\"u\\\" \\");
        QTest::newRow("hex that is not bytes")
            << QByteArray("REGEDIT4\r\n[K]\r\n\"Blob\"=hex:01,zz\r\n");
        // Once C++ has read the escapes the header is [A\\B]: two backslashes in a row, with an
        // empty name between them.
        QTest::newRow("empty key name") << QByteArray("REGEDIT4\r\n[A\\\\B]\r\n");
        QTest::newRow("empty value name") << QByteArray("REGEDIT4\r\n[K]\r\n\"\"=\"x\"\r\n");
    }
    void malformedFiles()
    {
        QFETCH(QByteArray, content);
        QSettings::SettingsMap map;
        QVERIFY(!parse(content, map));

        // Through the store: no key, no values, no crash.
        QTemporaryDir dir;
        // The same bytes again, now as a file on disk: the store must turn the reader's refusal
        // into "no key" with invalid values, not into half-read settings.
        const QString path = dir.filePath("settings.reg");
        writeFile(path, content);
        const PortSettingsStore::Values values = PortSettingsStore(path).read();
        QVERIFY(!values.keyExists);
        QVERIFY(!values.port.isValid());
        QVERIFY(!values.baud.isValid());
    }
};

// Runs on a core application, so the test needs no display.
QTEST_GUILESS_MAIN(TestRegistryExport)
#include "tst_registryexport.moc"
