/* The floor for the archive: plain C on the SQLite C API, no Qt.
 *
 *   reference_archive import ROWS DB   inserts the rows of ROWS (one record a line, tab-separated:
 *                                      block_date first_reading first_time second_reading
 *                                      second_time difference code_a code_b identifier raw-hex
 *                                      identity-hash), each unless the same record is there
 *                                      into a new DB of the archive's layout, in one transaction
 *   reference_archive export DB OUT    writes every record of DB as the archive's CSV
 */
#include <sqlite3.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Ends the process at once, so callers need no cleanup path. Exiting before COMMIT leaves none of
   the import's rows in the database. db is still NULL when fopen failed, and the detail is then
   left blank. */
static void die(sqlite3 *db, const char *what)
{
    fprintf(stderr, "reference_archive: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    exit(1);
}

/* Needs a new database: the CREATE statements have no IF NOT EXISTS, so a second import into the
   same file ends at "schema". The negative cache_size is in KiB, here 32 MiB. The single sources
   row gets id 1, which the insert in import() writes as a literal. */
static const char *kSchema =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-32768;"
    "CREATE TABLE sources(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
    "CREATE TABLE records(id INTEGER PRIMARY KEY, identity_hash INTEGER NOT NULL, "
    "block_date INTEGER NOT NULL, "
    "first_reading INTEGER NOT NULL, first_time TEXT NOT NULL, second_reading INTEGER NOT NULL, "
    "second_time TEXT NOT NULL, difference INTEGER NOT NULL, code_a INTEGER NOT NULL, "
    "code_b INTEGER NOT NULL, identifier TEXT NOT NULL, raw BLOB, received_at INTEGER, "
    "source_id INTEGER NOT NULL REFERENCES sources(id));"
    "CREATE INDEX records_identity ON records(identity_hash);"
    "CREATE INDEX records_identifier ON records(identifier);"
    "CREATE INDEX records_date ON records(block_date);"
    "PRAGMA user_version=1;"
    "INSERT INTO sources(name) VALUES('capture.bin');";

/* Takes one hex digit of either case: OR-ing 0x20 turns 'B' into 'b', giving 11. */
static int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

static int import(const char *rowsPath, const char *dbPath)
{
    FILE *rows = fopen(rowsPath, "r");
    sqlite3 *db = NULL;
    if (!rows || sqlite3_open(dbPath, &db) != SQLITE_OK)
        die(db, "open");
    if (sqlite3_exec(db, kSchema, NULL, NULL, NULL) != SQLITE_OK)
        die(db, "schema");
    sqlite3_stmt *insert = NULL;
    /* The hash finds candidates through the index, and the other columns then confirm them, since
       different records may share a hash. Rows inserted earlier in the same transaction are seen
       too, so a duplicate within ROWS is also skipped. */
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO records(block_date, first_reading, first_time, "
                           "second_reading, second_time, difference, code_a, code_b, identifier, "
                           "raw, identity_hash, received_at, source_id) "
                           "SELECT ?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,NULL,1 WHERE NOT EXISTS "
                           "(SELECT 1 FROM records INDEXED BY records_identity WHERE "
                           "identity_hash = ?11 AND block_date = ?1 AND first_reading = ?2 AND "
                           "first_time = ?3 AND second_reading = ?4 AND second_time = ?5 AND "
                           "code_a = ?7 AND code_b = ?8 AND identifier = ?9)",
                           -1, &insert, NULL) != SQLITE_OK)
        die(db, "prepare");
    /* One transaction for all rows; otherwise each insert would commit, and wait for the disk, by
       itself under synchronous=FULL. */
    sqlite3_exec(db, "BEGIN", NULL, NULL, NULL);
    char line[512];
    while (fgets(line, sizeof line, rows)) {
        char *field[11];
        int n = 0;
        /* Cuts the line in place: each tab or newline becomes a terminator and field[] points into
           line. An empty field stays an empty string, so the fields after it keep their positions. */
        for (char *p = line; n < 11; ++n) {
            field[n] = p;
            p = strpbrk(p, "\t\n");
            if (!p)
                break;
            *p++ = 0;
        }
        unsigned char raw[16];
        /* Two hex digits make a byte, the high one first: "4F" gives 4 << 4 | 15 = 0x4F. */
        for (int i = 0; i < 16; ++i)
            raw[i] =
                (unsigned char)(hexValue(field[9][2 * i]) << 4 | hexValue(field[9][2 * i + 1]));
        sqlite3_bind_int64(insert, 1, atoll(field[0]));
        sqlite3_bind_int(insert, 2, atoi(field[1]));
        /* SQLITE_STATIC makes SQLite keep the pointer instead of copying. That holds because line
           and raw are unchanged until the step below has run, and each round binds them again
           before the next. */
        sqlite3_bind_text(insert, 3, field[2], -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 4, atoi(field[3]));
        sqlite3_bind_text(insert, 5, field[4], -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 6, atoi(field[5]));
        sqlite3_bind_int(insert, 7, atoi(field[6]));
        sqlite3_bind_int(insert, 8, atoi(field[7]));
        sqlite3_bind_text(insert, 9, field[8], -1, SQLITE_STATIC);
        sqlite3_bind_blob(insert, 10, raw, 16, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 11, atoll(field[10]));
        /* A skipped duplicate also returns SQLITE_DONE, as the SELECT merely yields no row. */
        if (sqlite3_step(insert) != SQLITE_DONE)
            die(db, "insert");
        /* A statement that has been stepped must be reset before new values can be bound to it. */
        sqlite3_reset(insert);
    }
    if (sqlite3_exec(db, "COMMIT", NULL, NULL, NULL) != SQLITE_OK)
        die(db, "commit");
    /* Finalized first, because sqlite3_close refuses to close a connection that still has
       statements. */
    sqlite3_finalize(insert);
    sqlite3_close(db);
    fclose(rows);
    return 0;
}

/* The Persian (Jalali) date as a Gregorian one, by the arithmetic 33-year cycle; 0 when the
 * date is not a valid Persian one. */
static int gregorianOf(long y, long m, long d, int *gy, int *gm, int *gd)
{
    long jy = y + 1595;
    /* Leap days counted up to the next year less those up to this one: 1 in a leap year, otherwise
       0. For 1391, jy is 2986 and the counts are 725 and 724, so month 12 has 30 days. */
    long leapDays =
        8 * ((jy + 1) / 33) + (((jy + 1) % 33) + 3) / 4 - (8 * (jy / 33) + ((jy % 33) + 3) / 4);
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > (m <= 6 ? 31 : m <= 11 ? 30 : 29 + leapDays))
        return 0;
    /* Days since 1 January of Gregorian year 0, that day being 0. 1391/05/12 gives 735082: five
       400-year cycles leave 4597, three 4-year groups leave 214, and day 215 of 2012 is 2 August. */
    long days = -355668 + 365 * jy + (jy / 33) * 8 + ((jy % 33) + 3) / 4 + d +
                (m < 7 ? (m - 1) * 31 : (m - 7) * 30 + 186);
    long year = 400 * (days / 146097);
    days %= 146097;
    /* The first century of a 400-year cycle has 36525 days and the others 36524, hence the
       decrement. The day is added back after a century's first year, which has no leap day, so
       that the 4-year step below still fits. */
    if (days > 36524) {
        year += 100 * (--days / 36524);
        days %= 36524;
        if (days >= 365)
            days++;
    }
    year += 4 * (days / 1461);
    days %= 1461;
    /* The first year of a 4-year group is its leap year, days 0 to 365; the following ones have
       365 days each. */
    if (days > 365) {
        year += (days - 1) / 365;
        days = (days - 1) % 365;
    }
    long day = days + 1;
    int leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    /* Entry 0 is padding, so that months index from 1. */
    int lengths[13] = {0, 31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 1;
    while (month <= 12 && day > lengths[month])
        day -= lengths[month++];
    *gy = (int)year;
    *gm = month;
    *gd = (int)day;
    return 1;
}

static int export(const char *dbPath, const char *outPath)
{
    sqlite3 *db = NULL;
    FILE *out = fopen(outPath, "wb");
    /* Read-only, so a missing database is an error instead of being created empty. */
    if (!out || sqlite3_open_v2(dbPath, &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK)
        die(db, "open");
    sqlite3_exec(db, "PRAGMA cache_size=-32768", NULL, NULL, NULL);
    /* Static because the stream uses it until fclose, and a megabyte is much for the stack.
       setvbuf has to come before the first write. */
    static char buffer[1 << 20];
    char host[256] = "";
    /* The size less one keeps the last zero byte, so a name that is cut off is still terminated. */
    gethostname(host, sizeof host - 1);
    setvbuf(out, buffer, _IOFBF, sizeof buffer);
    sqlite3_stmt *select = NULL;
    if (sqlite3_prepare_v2(db,
                           "SELECT id, block_date, first_reading, first_time, second_reading, "
                           "second_time, difference, code_a, code_b, identifier, received_at, "
                           "(SELECT name FROM sources WHERE sources.id = source_id) FROM records "
                           "ORDER BY block_date, id",
                           -1, &select, NULL) != SQLITE_OK)
        die(db, "prepare");
    /* Starts with the UTF-8 byte order mark, by which spreadsheet programs recognise the encoding. */
    fputs("\xEF\xBB\xBF"
          "id,date,gregorian_date,first_reading,first_time,second_reading,"
          "second_time,difference,code_a,code_b,identifier,received_at,source,void,desk\r\n",
          out);
    while (sqlite3_step(select) == SQLITE_ROW) {
        /* The date is packed as year, then three digits each for month and day: 1391005012 is
           1391/05/12. */
        long long date = sqlite3_column_int64(select, 1);
        long y = (long)(date / 1000000), m = (long)(date / 1000 % 1000), d = (long)(date % 1000);
        char gregorian[16] = "";
        int gy, gm, gd;
        /* On an invalid date gregorianOf leaves gy, gm and gd unset, so they are used only on
           success and the column stays empty. */
        if (gregorianOf(y, m, d, &gy, &gm, &gd))
            snprintf(gregorian, sizeof gregorian, "%04d-%02d-%02d", gy, gm, gd);
        char received[40] = "";
        /* Stored in milliseconds; NULL, which import() writes for each row, leaves the column
           empty. */
        if (sqlite3_column_type(select, 10) != SQLITE_NULL) {
            time_t seconds = (time_t)(sqlite3_column_int64(select, 10) / 1000);
            struct tm local;
            localtime_r(&seconds, &local);
            char zone[8];
            strftime(received, sizeof received, "%Y-%m-%dT%H:%M:%S", &local);
            strftime(zone, sizeof zone, "%z", &local);
            if (strcmp(zone, "+0000") == 0)
                strcat(received, "Z");
            else {
                /* strftime gives the zone as "+0330"; the first three characters, a colon and the
                   last two make it "+03:30". */
                size_t n = strlen(received);
                snprintf(received + n, sizeof received - n, "%.3s:%.2s", zone, zone + 3);
            }
        }
        /* The benchmark's archive has no voided record: the void column is empty; the desk is
           the PC's name, as no desk name is set. */
        fprintf(out, "%lld,%04ld/%02ld/%02ld,%s,%d,%s,%d,%s,%d,%d,%d,%s,%s,%s,,%s\r\n",
                sqlite3_column_int64(select, 0), y, m, d, gregorian, sqlite3_column_int(select, 2),
                (const char *)sqlite3_column_text(select, 3), sqlite3_column_int(select, 4),
                (const char *)sqlite3_column_text(select, 5), sqlite3_column_int(select, 6),
                sqlite3_column_int(select, 7), sqlite3_column_int(select, 8),
                (const char *)sqlite3_column_text(select, 9), received,
                (const char *)sqlite3_column_text(select, 11), host);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    /* fclose writes what is still buffered, so a disk that fills up at the end shows in the exit
       status. */
    return fclose(out) == 0 ? 0 : 1;
}

/* Exit status 2 means wrong usage, 1 a failed run. */
int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "import") == 0)
        return import(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "export") == 0)
        return export(argv[2], argv[3]);
    fprintf(stderr, "usage: reference_archive import ROWS DB | export DB OUT\n");
    return 2;
}
