// The registry-export store: its format, and what it keeps of the user's file.

#include "PortSettingsStore.h"
#include "RegistryExport.h" // the size limit
#include "RegistryFiles.h"
#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include "RealConditions.h"
#else
#include <windows.h>
#endif

using namespace ostra;
using namespace ostra::test;

using ostra::test::readAll;
using ostra::test::writeFile;

namespace {} // namespace

// Checks PortSettingsStore from the outside: a test plants a settings file in its own temporary
// folder, writes or reads through a store, then compares the raw bytes or the values that read()
// gives back. Comparing bytes pins the format, while reading back shows that both directions
// agree. Damaged and oversized files have to survive under a second name, and a failed write has
// to surface as an Error. The class holds no state, so no test depends on another having run. The
// registry test is the exception to the temporary folders: it works on the running user's real
// key.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void writesTheRegistryLayout()
    {
        QTemporaryDir dir;
        // The folder "sub" does not exist yet, so the write below also has to create it.
        const QString path = dir.filePath("sub/settings.reg");
        PortSettingsStore store(path);
        // A file that is not there yet is no error: read() reports that there is no key.
        QVERIFY(!store.read().keyExists);
        store.write(7, QStringLiteral("57600"));
        // The whole file is compared, so the CR LF line ends, the blank line after the signature,
        // Baud before Port and the eight hex digits are all part of the format.
        QCOMPARE(readAll(path), QByteArray("REGEDIT4\r\n\r\n"
                                           "[HKEY_CURRENT_USER\\Software\\Velmo\\Ostra12]\r\n"
                                           "\"Baud\"=\"57600\"\r\n"
                                           "\"Port\"=dword:00000007\r\n"));
        const PortSettingsStore::Values values = store.read();
        QVERIFY(values.keyExists);
        QCOMPARE(values.port.toUInt(), 7u);
        QCOMPARE(values.baud.toString(), QStringLiteral("57600"));
        // A negative port is stored sign-extended, as a dword holds it.
        store.write(-1, QString());
        QVERIFY(readAll(path).contains("\"Port\"=dword:ffffffff"));
    }

    void keepsEverythingElse()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.reg");
        writeFile(path, kRichFile);
        PortSettingsStore(path).write(1, QStringLiteral("9600"));
        // replace() changes every match, so the planted file must hold these two texts only where
        // the store's own values stand; all other bytes have to come back unchanged.
        QByteArray expected = kRichFile;
        expected.replace("\"Baud\"=\"19200\"", "\"Baud\"=\"9600\"");
        expected.replace("dword:00000003", "dword:00000001");
        QCOMPARE(readAll(path), expected);
    }

    void stringPortAndKeyOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.reg");
        writeFile(path, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Velmo\\Ostra12]\r\n"
                        "\"Port\"=\"3\"\r\n");
        const PortSettingsStore::Values values = PortSettingsStore(path).read();
        QVERIFY(values.keyExists);
        // A port saved as text comes back as text, unconverted, so a caller has to cope with both
        // types.
        QCOMPARE(values.port.typeId(), int(QMetaType::QString));
        // A missing value is an invalid variant, which keeps it apart from an empty string.
        QVERIFY(!values.baud.isValid());
    }

    void unreadableFileIsKeptAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.reg");
        writeFile(path, "this is not a registry file");
        PortSettingsStore(path).write(2, QStringLiteral("4800"));
        // The write may start a new file, but the old bytes must remain whole under the second
        // name.
        QCOMPARE(readAll(path + ".unreadable"), QByteArray("this is not a registry file"));
        QCOMPARE(PortSettingsStore(path).read().port.toUInt(), 2u);
    }

    // Value and key names are matched regardless of case, as in the registry, and a dword may be
    // spelled as its bytes.
    void readsAsTheRegistryDoes_data()
    {
        // Column names and types must match the QFETCH lines of the test function, which runs once
        // for each row.
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<uint>("port");
        QTest::addColumn<QString>("baud");
        QTest::newRow("lower-case names")
            << QByteArray("\"port\"=dword:00000002\r\n\"BAUD\"=\"4800\"\r\n") << 2u << "4800";
        // The bytes are in little-endian order: 05,00,00,00 is 0x00000005, so 5.
        QTest::newRow("hex(4) dword")
            << QByteArray("\"Port\"=hex(4):05,00,00,00\r\n\"Baud\"=\"9600\"\r\n") << 5u << "9600";
        // Without a Baud line the variant is invalid, and its toString() equals the empty text
        // expected here.
        QTest::newRow("a later spelling wins, as an import leaves it")
            << QByteArray("\"Port\"=dword:00000001\r\n\"PORT\"=dword:00000004\r\n") << 4u << "";
    }
    void readsAsTheRegistryDoes()
    {
        QFETCH(QByteArray, values);
        QFETCH(uint, port);
        QFETCH(QString, baud);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.reg");
        writeFile(path,
                  "REGEDIT4\r\n\r\n[hkey_current_user\\software\\velmo\\OSTRA12]\r\n" + values);
        PortSettingsStore store(path);
        const PortSettingsStore::Values read = store.read();
        QVERIFY(read.keyExists);
        QCOMPARE(read.port.toUInt(), port);
        QCOMPARE(read.baud.toString(), baud);

        // Written back under one name each.
        store.write(3, QStringLiteral("19200"));
        // Lower-casing first lets one count catch every spelling: in the row with "Port" and
        // "PORT", a leftover twin would give 2.
        const QByteArray after = readAll(path).toLower();
        QCOMPARE(after.count("\"port\"="), 1);
        QCOMPARE(after.count("\"baud\"="), 1);
        QCOMPARE(store.read().port.toUInt(), 3u);
        QCOMPARE(store.read().baud.toString(), QStringLiteral("19200"));
    }

    // A file far larger than the program ever writes is not read: it counts as damaged at once.
    void oversizedFileIsKeptAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.reg");
        QByteArray big = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Velmo\\Ostra12]\r\n"
                         "\"Port\"=dword:00000002\r\n";
        // One filler line is 10 bytes, so the repeats end at most 9 bytes short of the limit and
        // the lines before them carry the file over it. The filler is only comments, so size alone
        // is what rules the file out.
        big += QByteArray("; filler\r\n").repeated(kMaxRegistryExportSize / 10);
        writeFile(path, big);
        PortSettingsStore store(path);
        // The file does hold the key and port 2, so finding no key shows that its contents were
        // not used.
        QVERIFY(!store.read().keyExists);
        store.write(1, QStringLiteral("9600"));
        QCOMPARE(readAll(path + ".unreadable"), big);
        QCOMPARE(store.read().port.toUInt(), 1u);
    }

#ifndef Q_OS_WIN
    // A settings file the operator may write, in a folder they may not add files to.
    void writableFileInReadOnlyFolderIsUpdatedInPlace()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("settings");
        const QString path = folder + "/settings.reg";
        writeFile(path, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Velmo\\Ostra12]\r\n"
                        "\"Port\"=dword:00000002\r\n");
        QVERIFY(giveToTestUser(dir.path()) && giveToTestUser(folder) && giveToTestUser(path));
        // Without write permission the owner can list and enter the folder but not create, rename
        // or remove entries, so swapping in a new file cannot work.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        {
            FileAccessAsNobody operatorAccess;
            QVERIFY(operatorAccess.binding());
            PortSettingsStore(path).write(5, QStringLiteral("38400"));
        }
        QCOMPARE(PortSettingsStore(path).read().port.toUInt(), 5u);
        QCOMPARE(PortSettingsStore(path).read().baud.toString(), QStringLiteral("38400"));
        // A temporary or set-aside file left behind would show up here as a second name.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"settings.reg"});
    }

#else
    // The default store is the registry itself: the key of the current user, "Port" a REG_DWORD
    // and "Baud" a REG_SZ, as the original program kept them.
    void registryOfTheCurrentUser()
    {
        PortSettingsStore store;
        QCOMPARE(store.location(), QStringLiteral("HKEY_CURRENT_USER\\Software\\Velmo\\Ostra12"));
        store.write(12, QStringLiteral("115200"));
        const PortSettingsStore::Values values = store.read();
        QVERIFY(values.keyExists);
        QCOMPARE(values.port.toUInt(), 12u);
        QCOMPARE(values.baud.toString(), QStringLiteral("115200"));

        // Read through the Windows API and not the store, so that a wrong value type cannot pass
        // just because read() and write() agree on it.
        HKEY key = nullptr;
        QCOMPARE(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Velmo\\Ostra12", 0, KEY_READ, &key),
                 LONG(ERROR_SUCCESS));
        DWORD type = 0;
        DWORD port = 0;
        DWORD size = sizeof port;
        QCOMPARE(::RegQueryValueExW(key, L"Port", nullptr, &type, reinterpret_cast<BYTE *>(&port),
                                    &size),
                 LONG(ERROR_SUCCESS));
        QCOMPARE(type, DWORD(REG_DWORD));
        QCOMPARE(port, DWORD(12));
        wchar_t baud[32] = {};
        // The size goes in as the buffer's capacity in bytes and comes out as the length read; the
        // query for the port left 4 in it, too small for this text.
        size = sizeof baud;
        QCOMPARE(
            ::RegQueryValueExW(key, L"Baud", nullptr, &type, reinterpret_cast<BYTE *>(baud), &size),
            LONG(ERROR_SUCCESS));
        QCOMPARE(type, DWORD(REG_SZ));
        QCOMPARE(QString::fromWCharArray(baud), QStringLiteral("115200"));
        ::RegCloseKey(key);
    }

#endif
    void writeFailureIsAnError()
    {
        QTemporaryDir dir;
        // A plain file where the path needs a folder makes the write fail even for an
        // administrator.
        writeFile(dir.filePath("file"), "x");
        PortSettingsStore store(dir.filePath("file/settings.reg")); // a folder that is a file
        try {
            store.write(1, QStringLiteral("9600"));
            QFAIL("no error");
        } catch (const Error &e) {
            // The message must name the file, so that the user can tell which path failed.
            QVERIFY2(QString::fromUtf8(e.what()).contains(dir.filePath("file/settings.reg")),
                     e.what());
        }
    }
};

// Runs without a GUI, so no display is needed; the moc file is included below because the Q_OBJECT
// class lives in a .cpp file.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
