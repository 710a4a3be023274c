#pragma once
// A real PostgreSQL server of the test's own: initdb and pg_ctl in a temporary folder, listening
// on a Unix socket there and on a loopback port, as the user postgres when the suite runs as
// root (the server refuses to run as root). Stopped when the object goes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

namespace ostra::test {

class PostgresServer
{
public:
    PostgresServer() : m_dir(QDir::tempPath() + "/ostra12-pg-XXXXXX") {}
    ~PostgresServer() { stop(); }

    static QString binary(const QString &name)
    {
        return QStringLiteral("/usr/lib/postgresql/15/bin/") + name;
    }

    // Runs a PostgreSQL program as the server's user; its exit code and what it said.
    std::pair<int, QString> runAsServer(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(m_dir.path()); // the server's user may not enter ours
        if (::getuid() == 0) {
            process.start("runuser", QStringList{"-u", "postgres", "--", program} + arguments);
        } else {
            process.start(program, arguments);
        }
        process.waitForFinished(120000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAll())};
    }

    // Makes the cluster and the database "ostra12", and starts the server. Empty, or why not.
    QString start()
    {
        if (!m_dir.isValid()) {
            return "no temporary folder";
        }
        if (::getuid() == 0) {
            const passwd *user = ::getpwnam("postgres");
            if (user == nullptr || ::chown(QFile::encodeName(m_dir.path()).constData(),
                                           user->pw_uid, user->pw_gid) != 0) {
                return "the folder cannot be given to the user postgres";
            }
        }
        const auto [made, said] = runAsServer(
            binary("initdb"), {"-D", data(), "-U", "ostra12", "-A", "trust", "-E", "UTF8",
                               "--locale=C", "--lc-ctype=C.UTF-8", "--no-sync"});
        if (made != 0) {
            return "initdb: " + said;
        }
        // A port of its own: tried from one that depends on the process, until one is free.
        for (int attempt = 0; attempt < 20; ++attempt) {
            m_port = 20000 + int(::getpid() % 20000) + attempt * 7;
            if (startServer().isEmpty()) {
                const auto [created, why] = runAsServer(
                    binary("psql"),
                    {"-h", m_dir.path(), "-p", QString::number(m_port), "-U", "ostra12", "-d",
                     "postgres", "-v", "ON_ERROR_STOP=1", "-c", "CREATE DATABASE ostra12"});
                return created == 0 ? QString() : "CREATE DATABASE: " + why;
            }
        }
        return "the server did not start: " + log();
    }

    // Starts the server again after stop().
    QString startServer()
    {
        const auto [started, said] = runAsServer(
            binary("pg_ctl"), {"-D", data(), "-l", m_dir.filePath("log"), "-w", "-t", "60", "-o",
                               QString("-k %1 -p %2 -h 127.0.0.1 -c fsync=off %3")
                                   .arg(m_dir.path())
                                   .arg(m_port)
                                   .arg(m_extraOptions),
                               "start"});
        m_running = started == 0;
        return m_running ? QString() : said;
    }

    // TLS only over TCP, with this certificate and key (files the test made): stopped,
    // pg_hba.conf rewritten to take encrypted connections only, started again.
    QString requireTls(const QString &certificate, const QString &key)
    {
        stop();
        for (const auto &[from, to] : {std::pair{certificate, QString("server.crt")},
                                       std::pair{key, QString("server.key")}}) {
            const QString copy = m_dir.filePath(to);
            QFile::remove(copy);
            if (!QFile::copy(from, copy)) {
                return "cannot copy " + from;
            }
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
            giveToServer(copy);
        }
        QFile hba(data() + "/pg_hba.conf");
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            hba.write("local all all trust\nhostssl all all 127.0.0.1/32 trust\n") < 0) {
            return "cannot write pg_hba.conf";
        }
        hba.close();
        m_extraOptions = QString("-c ssl=on -c ssl_cert_file=%1 -c ssl_key_file=%2")
                             .arg(m_dir.filePath("server.crt"), m_dir.filePath("server.key"));
        return startServer();
    }

    // Puts `line` first in pg_hba.conf (it decides before the lines after it) and reloads.
    QString authenticateFirst(const QString &line)
    {
        QFile hba(data() + "/pg_hba.conf");
        if (!hba.open(QIODevice::ReadOnly)) {
            return "cannot read pg_hba.conf";
        }
        const QByteArray rest = hba.readAll();
        hba.close();
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            hba.write(line.toUtf8() + "\n" + rest) < 0) {
            return "cannot write pg_hba.conf";
        }
        hba.close();
        const auto [reloaded, said] = runAsServer(binary("pg_ctl"), {"-D", data(), "reload"});
        return reloaded == 0 ? QString() : said;
    }
    int port() const { return m_port; }

    // "fast" as an administrator stops it; "immediate" as a crash does.
    void stop(const QString &mode = "fast")
    {
        if (m_running) {
            runAsServer(binary("pg_ctl"), {"-D", data(), "-m", mode, "-w", "stop"});
            m_running = false;
        }
    }

    // psql as the server's owner on the database ostra12; its exit code and output.
    std::pair<int, QString> psql(const QString &sql)
    {
        return runAsServer(binary("psql"),
                           {"-h", m_dir.path(), "-p", QString::number(m_port), "-U", "ostra12",
                            "-d", "ostra12", "-At", "-v", "ON_ERROR_STOP=1", "-c", sql});
    }

    // The database as a desk names it: by its Unix socket, and as a URI over the loopback port.
    QString keyValues() const
    {
        return QString("host=%1 port=%2 user=ostra12 dbname=ostra12").arg(m_dir.path()).arg(m_port);
    }
    // Over loopback without TLS, which the address must then say.
    QString uri() const
    {
        return QString("postgresql://ostra12@127.0.0.1:%1/ostra12?sslmode=disable").arg(m_port);
    }
    QString log() const
    {
        QFile file(m_dir.filePath("log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    // The server's first process, whose process group its children share; 0 when not running.
    qint64 postmasterPid() const
    {
        QFile file(QDir(data()).filePath("postmaster.pid"));
        return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
    }
    // Every process of the server stopped (SIGSTOP), as a network that drops every packet, and
    // let go again `seconds` later from the background. False when it could not be stopped.
    bool stopAnsweringFor(int seconds) const
    {
        const qint64 server = postmasterPid();
        if (server <= 0) {
            return false;
        }
        // The postmaster and its children (each its own process group).
        const QString every = QString("kill -%2 %1; pkill -%2 -P %1").arg(server);
        return QProcess::execute("sh", {"-c", every.arg("STOP")}) == 0 &&
               QProcess::startDetached(
                   "sh", {"-c", QString("sleep %1; ").arg(seconds) + every.arg("CONT")});
    }
    // The server's data folder (its postmaster names it).
    QString data() const { return m_dir.filePath("data"); }

private:
    // A file the server must own (a key it refuses otherwise).
    static void giveToServer(const QString &path)
    {
        if (::getuid() == 0) {
            if (const passwd *user = ::getpwnam("postgres")) {
                [[maybe_unused]] const int given =
                    ::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid);
            }
        }
    }

    QTemporaryDir m_dir;
    int m_port = 0;
    bool m_running = false;
    QString m_extraOptions;
};

} // namespace ostra::test
