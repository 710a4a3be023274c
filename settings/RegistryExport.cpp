#include "RegistryExport.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

namespace ostra {
namespace {

// A key that exists with no values still needs an entry to survive a rewrite; "%" alone can be
// no escaped name, since every escape is "%" and two hex digits.
const QString kKeyMarker = QStringLiteral("%");
// The key's default value, "@" in the file; a value really named "@" is escaped.
const QString kDefaultValue = QStringLiteral("@");

QString escapeName(const QString &name)
{
    QString escaped;
    for (const QChar c : name) {
        if (c == QLatin1Char('%') || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c == QLatin1Char('@') || c == QLatin1Char('=') || c.unicode() < 0x20) {
            escaped += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            escaped += c;
        }
    }
    return escaped;
}

QString unescapeName(const QString &name)
{
    QString plain;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == QLatin1Char('%') && i + 2 < name.size()) {
            bool ok = false;
            const ushort code = name.mid(i + 1, 2).toUShort(&ok, 16);
            if (ok) {
                plain += QChar(code);
                i += 2;
                continue;
            }
        }
        plain += name[i];
    }
    return plain;
}

QString settingsPathOfKey(const QString &registryKeyPath)
{
    QStringList parts = registryKeyPath.split(QLatin1Char('\\'));
    for (QString &part : parts) {
        part = escapeName(part);
    }
    return parts.join(QLatin1Char('/'));
}

QString registryKeyOfPath(const QString &settingsPath)
{
    QStringList parts = settingsPath.split(QLatin1Char('/'));
    for (QString &part : parts) {
        part = unescapeName(part);
    }
    return parts.join(QLatin1Char('\\'));
}

// A quoted string's body: \\ and \" are the only escapes.
bool parseQuoted(const QString &text, qsizetype &pos, QString &out)
{
    if (pos >= text.size() || text[pos] != QLatin1Char('"')) {
        return false;
    }
    for (++pos; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c == QLatin1Char('"')) {
            ++pos;
            return true;
        }
        if (c == QLatin1Char('\\') && pos + 1 < text.size()) {
            out += text[++pos];
        } else {
            out += c;
        }
    }
    return false;
}

QString quoted(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    q.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool parseValue(const QString &data, QVariant &value)
{
    if (data.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        QString text;
        if (!parseQuoted(data, pos, text) || !data.mid(pos).trimmed().isEmpty()) {
            return false;
        }
        value = text;
        return true;
    }
    static const QRegularExpression dword(QStringLiteral("^dword:([0-9A-Fa-f]{1,8})$"));
    if (const auto match = dword.match(data); match.hasMatch()) {
        value = QVariant::fromValue<quint32>(match.captured(1).toUInt(nullptr, 16));
        return true;
    }
    if (data == QLatin1String("-")) { // "delete this value" in an import file: kept as it is
        value = data.toUtf8();
        return true;
    }
    // Every other kind is hex bytes, "hex:" or "hex(kind):", maybe over several lines that end
    // with a backslash: kept as its text, but only when it is well formed.
    static const QRegularExpression hexKind(QStringLiteral("^hex(\\([0-9A-Fa-f]{1,8}\\))?:"));
    static const QRegularExpression continuation(QStringLiteral("\\\\\r\n[ \t]*"));
    static const QRegularExpression hexBytes(
        QStringLiteral("^([0-9A-Fa-f]{2}(,[0-9A-Fa-f]{2})*)?[ \t]*$"));
    const auto kind = hexKind.match(data);
    if (!kind.hasMatch()) {
        return false;
    }
    QString bytes = data.mid(kind.capturedLength());
    bytes.replace(continuation, QString());
    if (!hexBytes.match(bytes).hasMatch()) {
        return false;
    }
    // hex(4) is a dword spelled as its four bytes, least significant first: the registry reads
    // it as a number, and so does the program.
    const QStringList parts = bytes.trimmed().split(QLatin1Char(','));
    if (kind.captured(1).compare(QLatin1String("(4)"), Qt::CaseInsensitive) == 0 &&
        parts.size() == 4) {
        quint32 number = 0;
        for (qsizetype i = 3; i >= 0; --i) {
            number = (number << 8) | parts[i].toUInt(nullptr, 16);
        }
        value = QVariant::fromValue<quint32>(number);
        return true;
    }
    value = data.toUtf8();
    return true;
}

// The registry's names are not case-sensitive: a key or value met again in another spelling is
// the same one, and keeps the spelling it was first met in.
class CaseInsensitiveNames
{
public:
    QString spelling(const QString &name)
    {
        const QString folded = name.toCaseFolded();
        const auto it = m_first.constFind(folded);
        if (it != m_first.cend()) {
            return *it;
        }
        m_first.insert(folded, name);
        return name;
    }

private:
    QHash<QString, QString> m_first;
};

} // namespace

QString registrySettingsKey(const QString &registryKeyPath, const QString &valueName)
{
    return settingsPathOfKey(registryKeyPath) + QLatin1Char('/') + escapeName(valueName);
}

namespace {

// The file's lines, whichever encoding the registry editor wrote it in, without line ends.
QStringList linesOf(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE")) { // the registry editor's own exports are UTF-16
        text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                  (bytes.size() - 2) / 2);
    } else {
        text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
    }
    return lines;
}

// "[HKEY_CURRENT_USER\Software\...]": the key's settings path, or empty when malformed.
QString sectionOf(const QString &trimmed)
{
    if (!trimmed.endsWith(QLatin1Char(']')) || trimmed.size() < 3 ||
        trimmed.startsWith(QLatin1String("[-"))) {
        return QString();
    }
    const QString key = trimmed.mid(1, trimmed.size() - 2);
    if (key.split(QLatin1Char('\\')).contains(QString())) {
        return QString(); // a key name is never empty
    }
    return settingsPathOfKey(key);
}

// A value line, with the continuation lines a hex value runs on over (`i` moves past them).
bool parseValueLine(const QStringList &lines, qsizetype &i, QString &name, QVariant &value)
{
    const QString trimmed = lines[i].trimmed();
    qsizetype pos = 0;
    if (trimmed.startsWith(QLatin1Char('@'))) {
        name = kDefaultValue;
        pos = 1;
    } else {
        QString plain;
        if (!parseQuoted(trimmed, pos, plain) || plain.isEmpty()) {
            return false; // the unnamed value is written @
        }
        name = escapeName(plain);
    }
    if (pos >= trimmed.size() || trimmed[pos] != QLatin1Char('=')) {
        return false;
    }
    QString data = trimmed.mid(pos + 1);
    while (data.endsWith(QLatin1Char('\\')) && i + 1 < lines.size() &&
           !data.startsWith(QLatin1Char('"'))) {
        data += QStringLiteral("\r\n") + lines[++i];
    }
    return parseValue(data, value);
}

} // namespace

bool readRegistryExport(QIODevice &device, QSettings::SettingsMap &map)
{
    // The program's own file holds a few lines. One far larger is not the program's, and
    // reading it would only cost time and memory: it is treated as damaged.
    if (device.size() > kMaxRegistryExportSize) {
        return false;
    }
    const QByteArray bytes = device.read(kMaxRegistryExportSize + 1);
    if (bytes.size() > kMaxRegistryExportSize) {
        return false;
    }
    const QStringList lines = linesOf(bytes);
    qsizetype i = 0;
    while (i < lines.size() && lines[i].trimmed().isEmpty()) {
        ++i;
    }
    if (i == lines.size()) {
        return true; // an empty file is an empty registry
    }
    const QString header = lines[i++].trimmed();
    if (header != QLatin1String("REGEDIT4") &&
        header != QLatin1String("Windows Registry Editor Version 5.00")) {
        return false;
    }

    QSettings::SettingsMap parsed;
    CaseInsensitiveNames names;
    QString section;
    for (; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'))) {
            continue;
        }
        if (trimmed.startsWith(QLatin1Char('['))) {
            section = sectionOf(trimmed);
            if (section.isEmpty()) {
                return false;
            }
            section = names.spelling(section);
            parsed.insert(section + QLatin1Char('/') + kKeyMarker, QVariant());
            continue;
        }
        QString name;
        QVariant value;
        if (section.isEmpty() || !parseValueLine(lines, i, name, value)) {
            return false;
        }
        parsed.insert(names.spelling(section + QLatin1Char('/') + name), value);
    }
    map = parsed;
    return true;
}

bool writeRegistryExport(QIODevice &device, const QSettings::SettingsMap &map)
{
    // Gather the values key by key; QSettings hands them over sorted by their full path.
    QMap<QString, QList<QPair<QString, QVariant>>> keys;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype slash = it.key().lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) {
            return false; // a value outside any key has no place in the file
        }
        auto &values = keys[it.key().left(slash)];
        const QString name = it.key().mid(slash + 1);
        if (name != kKeyMarker) {
            values.append({name, it.value()});
        }
    }

    QString out = QStringLiteral("REGEDIT4\r\n");
    for (auto key = keys.cbegin(); key != keys.cend(); ++key) {
        out += QStringLiteral("\r\n[%1]\r\n").arg(registryKeyOfPath(key.key()));
        for (const auto &[name, value] : key.value()) {
            out += name == kDefaultValue ? QStringLiteral("@") : quoted(unescapeName(name));
            out += QLatin1Char('=');
            switch (value.typeId()) {
            case QMetaType::QString:
                out += quoted(value.toString());
                break;
            case QMetaType::QByteArray:
                out += QString::fromUtf8(value.toByteArray());
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                out += QStringLiteral("dword:%1")
                           .arg(static_cast<quint32>(value.toLongLong()), 8, 16, QLatin1Char('0'));
                break;
            default:
                out += quoted(value.toString());
                break;
            }
            out += QStringLiteral("\r\n");
        }
    }
    return device.write(out.toUtf8()) >= 0;
}

QSettings::Format registryExportFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("reg"), readRegistryExport, writeRegistryExport,
                                  Qt::CaseSensitive); // names keep their spelling; the reader
                                                      // matches them as the registry does
    return format;
}

} // namespace ostra
