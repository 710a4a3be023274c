/*
 * Builds, as one string, the PostgreSQL script that makes or upgrades the central archive's
 * tables, functions, roles and grants. A desk gets the end of its chain from ostra12_progress, has
 * its ports added through ostra12_add_sources, then sends its links to ostra12_push, which refuses
 * the batch if a record's port is not in sources. Progress and push both start with
 * ostra12_bind_desk, whose lock on the desk's row keeps the head read after it current until the
 * transaction ends. Weighings go to records, the desk's own copy and digest to links; its links
 * and events share one run of sequence numbers.
 */
#include "CentralSchema.h"

namespace ostra::central {

// Run it in one transaction: SET LOCAL lasts no longer than that, and a failure midway then leaves
// nothing half made. Order matters: tables come before the functions that read them, roles before
// the grants, the version last. New input types for ostra12_push make a second function beside the
// old one, and its type list is repeated in the ALTER, REVOKE and GRANT. The push numbers a batch
// by seq and wants seq = head + n: after head 7, links 8 and 9 pass, but 8 and 10 fail at n = 2 (7
// + 2 = 9) with OS005.
QString schemaScript()
{
    // The identity of a weighing is its report line without the number: a UNIQUE key over those
    // columns, so that an insert that meets it does nothing, whichever desk sent it first.
    const QString tables = QStringLiteral(
        // Only what goes wrong is said ("does not exist, skipping" is what is meant).
        "SET LOCAL client_min_messages = warning;\n"
        "CREATE TABLE IF NOT EXISTS ostra12_layout(version integer NOT NULL);\n"
        "CREATE TABLE IF NOT EXISTS sources(id bigserial PRIMARY KEY, name text NOT NULL UNIQUE);\n"
        "CREATE TABLE IF NOT EXISTS records(\n"
        "    id bigserial PRIMARY KEY,\n"
        "    desk text NOT NULL,\n"
        "    desk_record_id bigint NOT NULL,\n"
        "    block_date bigint NOT NULL,\n"
        "    first_reading integer NOT NULL, first_time text NOT NULL,\n"
        "    second_reading integer NOT NULL, second_time text NOT NULL,\n"
        "    difference integer NOT NULL, code_a integer NOT NULL, code_b integer NOT NULL,\n"
        "    identifier text NOT NULL,\n"
        "    raw bytea, received_at bigint,\n"
        "    source_id bigint NOT NULL REFERENCES sources(id),\n"
        "    desk_seq bigint, digest bytea,\n"
        "    UNIQUE (block_date, first_reading, first_time, second_reading, second_time,\n"
        "            difference, code_a, code_b, identifier));\n"
        // Block-date order, then arrival, as pages and exports read; the readings ride along in
        // the index so that a month's totals read the index alone, not rows all over the table.
        "DROP INDEX IF EXISTS records_date;\n"
        "CREATE INDEX IF NOT EXISTS records_date_sums ON records(block_date, id)\n"
        "    INCLUDE (first_reading, second_reading, difference);\n"
        "CREATE INDEX IF NOT EXISTS records_desk ON records(desk, desk_record_id);\n"
        "CREATE EXTENSION IF NOT EXISTS pg_trgm;\n"
        "CREATE INDEX IF NOT EXISTS records_identifier ON records USING gin\n"
        "    (translate(identifier, '\u06CC\u0649\u06A9\u0629', '\u064A\u064A\u0643\u0647') "
        "gin_trgm_ops);\n"
        "CREATE TABLE IF NOT EXISTS printed(record_id bigint PRIMARY KEY REFERENCES records(id),\n"
        "    times integer NOT NULL);\n"
        // Every desk's chain, link by link: a record's link names the weighing it holds (kept
        // once, whichever desk sent it first) and keeps what is the desk's own of it (the bytes
        // as its line brought them, when and on which port); an event is the desk's alone.
        "CREATE TABLE IF NOT EXISTS links(\n"
        "    desk text NOT NULL, seq bigint NOT NULL, desk_record_id bigint NOT NULL,\n"
        "    record_id bigint NOT NULL REFERENCES records(id),\n"
        "    raw bytea, received_at bigint,\n"
        // The link's port is not checked against sources for every row: it is one of the
        // link's bytes, so a port that is not the one archived fails the desk's chain at its
        // link, and sources are never deleted. The check cost a fifth of a push.
        "    source_id bigint NOT NULL,\n"
        "    digest bytea NOT NULL,\n"
        "    PRIMARY KEY (desk, seq));\n"
        "ALTER TABLE links DROP CONSTRAINT IF EXISTS links_source_id_fkey;\n"
        // The desk's name as the link names it (NULL in links made before links named their
        // desk): the name it had when it archived the record, which a chain filed under a desk's
        // present name may differ from.
        "ALTER TABLE links ADD COLUMN IF NOT EXISTS link_desk text;\n"
        "CREATE INDEX IF NOT EXISTS links_desk_record ON links(desk, desk_record_id);\n"
        "CREATE TABLE IF NOT EXISTS events(\n"
        "    desk text NOT NULL, seq bigint NOT NULL, desk_event_id bigint NOT NULL,\n"
        "    at bigint NOT NULL, kind text NOT NULL, detail text NOT NULL,\n"
        "    desk_record_id bigint NOT NULL, digest bytea NOT NULL,\n"
        "    PRIMARY KEY (desk, seq));\n"
        "CREATE INDEX IF NOT EXISTS events_at ON events(at);\n"
        // The records a desk sent before its links were kept: their links, as they came.
        "INSERT INTO links(desk, seq, desk_record_id, record_id, raw, received_at, source_id, "
        "digest)\n"
        "    SELECT desk, desk_seq, desk_record_id, id, raw, received_at, source_id, digest\n"
        "    FROM records WHERE desk_seq IS NOT NULL AND digest IS NOT NULL\n"
        "    ON CONFLICT DO NOTHING;\n");
    // Layout 4: the centre trusts no desk (see CentralSchema.h).
    return tables + QStringLiteral(R"sql(
-- Desks are archives. A name is bound to one archive identity and one login; names a centre
-- held before identities (archive NULL) go to the first archive that pushes under them, unless
-- an administrator bound them to a login first.
CREATE TABLE IF NOT EXISTS desks(
    name text PRIMARY KEY,
    archive text UNIQUE,
    login name,
    first_seen bigint NOT NULL,
    retired boolean NOT NULL DEFAULT false);
-- What the centre itself did: a desk bound at its first push, bound, moved or retired.
CREATE TABLE IF NOT EXISTS centre_events(
    id bigserial PRIMARY KEY, at bigint NOT NULL, login name NOT NULL, kind text NOT NULL,
    desk text, detail text NOT NULL);
CREATE INDEX IF NOT EXISTS links_record ON links(record_id);
INSERT INTO desks(name, first_seen)
    SELECT desk, (extract(epoch FROM clock_timestamp()) * 1000)::bigint
    FROM (SELECT desk FROM links UNION SELECT desk FROM events UNION SELECT desk FROM records) d
    ON CONFLICT DO NOTHING;

CREATE OR REPLACE FUNCTION ostra12_now_ms() RETURNS bigint LANGUAGE sql VOLATILE AS
    $f$ SELECT (extract(epoch FROM clock_timestamp()) * 1000)::bigint $f$;

-- Trust on first use, noted: a desk bound to an archive and a login at its first push.
CREATE OR REPLACE FUNCTION ostra12_note_bound(p_desk text, p_archive text) RETURNS void
LANGUAGE sql AS $f$
    INSERT INTO centre_events(at, login, kind, desk, detail)
        VALUES (ostra12_now_ms(), session_user, 'bound', p_desk,
                format('desk %s bound to archive %s and login %s at its first push', p_desk,
                       p_archive, session_user))
$f$;

-- Refuses an archive that feeds the centre under another name than p_desk.
CREATE OR REPLACE FUNCTION ostra12_refuse_renamed(p_archive text, p_desk text) RETURNS void
LANGUAGE plpgsql AS $f$
DECLARE
    other text;
BEGIN
    SELECT name INTO other FROM desks WHERE archive = p_archive AND name <> p_desk;
    IF FOUND THEN
        RAISE EXCEPTION USING ERRCODE = 'OS002', DETAIL = other,
            MESSAGE = format('this archive feeds the central archive as desk %s, not as %s',
                             other, p_desk);
    END IF;
END $f$;

-- Checks that the login may feed desk p_desk as archive p_archive, binding a free name (or one
-- kept for the login) at the first push; holds the desk's row until the transaction ends, so that
-- two pushes of one desk take turns and no other desk waits.
CREATE OR REPLACE FUNCTION ostra12_bind_desk(p_archive text, p_desk text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $f$
DECLARE
    d desks%ROWTYPE;
BEGIN
    IF NOT pg_has_role(session_user, 'ostra12_desk', 'MEMBER') THEN
        RAISE EXCEPTION USING ERRCODE = 'OS007',
            MESSAGE = format('the login %s is not a desk''s (a member of ostra12_desk)', session_user);
    END IF;
    IF p_archive IS NULL OR p_archive !~ '^[0-9a-f]{32}$' THEN
        RAISE EXCEPTION USING ERRCODE = 'OS010',
            MESSAGE = 'an archive identity is 32 hexadecimal digits';
    END IF;
    IF p_desk IS NULL OR p_desk = '' OR p_desk ~ '[[:cntrl:]]' OR length(p_desk) > 100 THEN
        RAISE EXCEPTION USING ERRCODE = 'OS010',
            MESSAGE = 'a desk''s name is one line of 1 to 100 characters';
    END IF;
    LOOP
        SELECT * INTO d FROM desks WHERE name = p_desk FOR UPDATE;
        EXIT WHEN FOUND;
        PERFORM ostra12_refuse_renamed(p_archive, p_desk);
        INSERT INTO desks(name, archive, login, first_seen)
            VALUES (p_desk, p_archive, session_user, ostra12_now_ms()) ON CONFLICT DO NOTHING;
        IF FOUND THEN
            PERFORM ostra12_note_bound(p_desk, p_archive);
            RETURN;
        END IF;
    END LOOP;
    IF d.retired THEN
        RAISE EXCEPTION USING ERRCODE = 'OS004',
            MESSAGE = format('desk %s was retired at the central archive: it takes nothing more '
                             'from it', p_desk);
    END IF;
    IF d.login IS NOT NULL AND d.login <> session_user THEN
        RAISE EXCEPTION USING ERRCODE = 'OS003', DETAIL = d.login,
            MESSAGE = format('desk %s is fed by the login %s, not by %s', p_desk, d.login,
                             session_user);
    END IF;
    IF d.archive IS NULL THEN
        PERFORM ostra12_refuse_renamed(p_archive, p_desk);
        UPDATE desks SET archive = p_archive, login = session_user WHERE name = p_desk;
        PERFORM ostra12_note_bound(p_desk, p_archive);
    ELSIF d.archive <> p_archive THEN
        RAISE EXCEPTION USING ERRCODE = 'OS001', DETAIL = d.first_seen::text,
            MESSAGE = format('the desk name %s belongs to another archive, first seen %s',
                             p_desk, to_char(to_timestamp(d.first_seen / 1000.0) AT TIME ZONE 'UTC',
                                             'YYYY-MM-DD HH24:MI "UTC"'));
    ELSIF d.login IS NULL THEN
        UPDATE desks SET login = session_user WHERE name = p_desk;
    END IF;
END $f$;

-- The last link the centre holds of a desk's chain (0 and NULL: none).
CREATE OR REPLACE FUNCTION ostra12_head(p_desk text, OUT head_seq bigint, OUT head_digest bytea)
LANGUAGE sql STABLE AS $f$
    SELECT coalesce(max(h.seq), 0), (array_agg(h.digest ORDER BY h.seq DESC))[1]
    FROM ((SELECT l.seq, l.digest FROM links l WHERE l.desk = p_desk ORDER BY l.seq DESC LIMIT 1)
          UNION ALL
          (SELECT e.seq, e.digest FROM events e WHERE e.desk = p_desk ORDER BY e.seq DESC LIMIT 1))
         h
$f$;

-- What a desk asks before it pushes: the last link of its chain here.
CREATE OR REPLACE FUNCTION ostra12_progress(p_archive text, p_desk text,
                                            OUT head_seq bigint, OUT head_digest bytea)
LANGUAGE plpgsql SECURITY DEFINER AS $f$
BEGIN
    PERFORM ostra12_bind_desk(p_archive, p_desk);
    SELECT h.head_seq, h.head_digest INTO head_seq, head_digest FROM ostra12_head(p_desk) h;
END $f$;

-- The ports a batch names, added before the batch in a transaction of their own, so that no
-- push holds a row another desk's push needs.
CREATE OR REPLACE FUNCTION ostra12_add_sources(p_names text[]) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $f$
BEGIN
    IF NOT pg_has_role(session_user, 'ostra12_desk', 'MEMBER') THEN
        RAISE EXCEPTION USING ERRCODE = 'OS007',
            MESSAGE = format('the login %s is not a desk''s (a member of ostra12_desk)', session_user);
    END IF;
    INSERT INTO sources(name)
        SELECT DISTINCT n FROM unnest(p_names) n
        WHERE n IS NOT NULL AND NOT EXISTS (SELECT 1 FROM sources s WHERE s.name = n)
        ON CONFLICT DO NOTHING;
END $f$;

-- A desk's next links: its records (the weighing kept once, whichever desk sent it first, and
-- the desk's link to it) and its events. Every link must be the next of the desk's chain here and
-- its digest that of its bytes after the link before; the bytes are made here as the desk makes
-- them. Refused whole otherwise.
CREATE OR REPLACE FUNCTION ostra12_push(p_archive text, p_desk text,
    r_block_date bigint[], r_first_reading integer[], r_first_time text[],
    r_second_reading integer[], r_second_time text[], r_difference integer[], r_code_a integer[],
    r_code_b integer[], r_identifier text[], r_raw bytea[], r_received_at bigint[],
    r_source text[], r_desk_record_id bigint[], r_seq bigint[], r_digest bytea[],
    r_link_desk text[],
    e_desk_event_id bigint[], e_seq bigint[], e_at bigint[], e_kind text[], e_detail text[],
    e_desk_record_id bigint[], e_digest bytea[],
    OUT records_added integer, OUT links_added integer)
LANGUAGE plpgsql SECURITY DEFINER AS $f$
#variable_conflict use_column
DECLARE
    top_seq bigint;
    top_digest bytea;
    bad record;
    events_added integer;
BEGIN
    PERFORM ostra12_bind_desk(p_archive, p_desk);
    SELECT h.head_seq, h.head_digest INTO top_seq, top_digest FROM ostra12_head(p_desk) h;
    top_digest := coalesce(top_digest, decode(repeat('00', 32), 'hex'));
    SELECT c.seq, c.n INTO bad FROM (
        SELECT k.seq, row_number() OVER w AS n,
               sha256(coalesce(lag(k.digest) OVER w, top_digest) || k.bytes) = k.digest AS holds
        FROM (SELECT v.seq, v.digest, convert_to(
                  'ostra12 record ' || CASE WHEN v.link_desk IS NULL THEN '1' ELSE '2' END
                  || '|' || v.seq || '|' || v.block_date || '|' || v.first_reading
                  || '|' || octet_length(rtrim(left(v.first_time, 9), ' ')) || ':'
                  || rtrim(left(v.first_time, 9), ' ')
                  || '|' || v.second_reading
                  || '|' || octet_length(rtrim(left(v.second_time, 9), ' ')) || ':'
                  || rtrim(left(v.second_time, 9), ' ')
                  || '|' || v.difference || '|' || v.code_a || '|' || v.code_b
                  || '|' || octet_length(v.identifier) || ':' || v.identifier
                  || '|' || coalesce(upper(encode(v.raw, 'hex')), '')
                  || '|' || coalesce(v.received_at::text, '')
                  || '|' || octet_length(v.source) || ':' || v.source
                  || coalesce('|' || octet_length(v.link_desk) || ':' || v.link_desk, ''),
                  'UTF8') AS bytes
              FROM unnest(r_block_date, r_first_reading, r_first_time, r_second_reading,
                          r_second_time, r_difference, r_code_a, r_code_b, r_identifier, r_raw,
                          r_received_at, r_source, r_seq, r_digest, r_link_desk)
                   AS v(block_date, first_reading, first_time, second_reading, second_time,
                        difference, code_a, code_b, identifier, raw, received_at, source, seq,
                        digest, link_desk)
              UNION ALL
              SELECT v.seq, v.digest, convert_to(
                  'ostra12 event 1|' || v.seq || '|' || v.at
                  || '|' || octet_length(v.kind) || ':' || v.kind
                  || '|' || octet_length(v.detail) || ':' || v.detail
                  || '|' || v.desk_record_id, 'UTF8')
              FROM unnest(e_seq, e_at, e_kind, e_detail, e_desk_record_id, e_digest)
                   AS v(seq, at, kind, detail, desk_record_id, digest)) k
        WINDOW w AS (ORDER BY k.seq)) c
    WHERE c.seq IS DISTINCT FROM top_seq + c.n OR c.holds IS NOT TRUE
    ORDER BY c.n LIMIT 1;
    IF FOUND THEN
        IF bad.seq IS DISTINCT FROM top_seq + bad.n THEN
            RAISE EXCEPTION USING ERRCODE = 'OS005', DETAIL = top_seq::text,
                MESSAGE = format('link %s does not continue the chain of desk %s here, which '
                                 'ends at link %s', coalesce(bad.seq::text, '(none)'), p_desk,
                                 top_seq + bad.n - 1);
        END IF;
        RAISE EXCEPTION USING ERRCODE = 'OS006', DETAIL = bad.seq::text,
            MESSAGE = format('link %s of desk %s does not hold: its digest is not that of its '
                             'contents after the link before', bad.seq, p_desk);
    END IF;
    WITH v AS (
        SELECT v.*, s.id AS source_id
        FROM unnest(r_block_date, r_first_reading, r_first_time, r_second_reading, r_second_time,
                    r_difference, r_code_a, r_code_b, r_identifier, r_raw, r_received_at,
                    r_source, r_desk_record_id, r_seq, r_digest, r_link_desk) WITH ORDINALITY
             AS v(block_date, first_reading, first_time, second_reading, second_time,
                  difference, code_a, code_b, identifier, raw, received_at, source,
                  desk_record_id, seq, digest, link_desk, ord)
        JOIN sources s ON s.name = v.source),
    new_records AS (
        INSERT INTO records(desk, desk_record_id, block_date, first_reading, first_time,
                            second_reading, second_time, difference, code_a, code_b, identifier,
                            raw, received_at, source_id, desk_seq, digest)
        SELECT p_desk, v.desk_record_id, v.block_date, v.first_reading, v.first_time,
               v.second_reading, v.second_time, v.difference, v.code_a, v.code_b, v.identifier,
               v.raw, v.received_at, v.source_id, v.seq, v.digest
        FROM v ORDER BY v.ord ON CONFLICT DO NOTHING RETURNING id, desk_record_id),
    new_links AS (
        INSERT INTO links(desk, seq, desk_record_id, record_id, raw, received_at, source_id,
                          digest, link_desk)
        SELECT p_desk, v.seq, v.desk_record_id, coalesce(nr.id, r.id), v.raw, v.received_at,
               v.source_id, v.digest, v.link_desk
        FROM v LEFT JOIN new_records nr ON nr.desk_record_id = v.desk_record_id
        LEFT JOIN records r ON nr.id IS NULL
            AND (r.block_date, r.first_reading, r.first_time, r.second_reading, r.second_time,
                 r.difference, r.code_a, r.code_b, r.identifier)
              = (v.block_date, v.first_reading, v.first_time, v.second_reading, v.second_time,
                 v.difference, v.code_a, v.code_b, v.identifier)
        RETURNING 1)
    SELECT (SELECT count(*) FROM new_records), (SELECT count(*) FROM new_links)
        INTO records_added, links_added;
    IF links_added <> coalesce(cardinality(r_seq), 0) THEN
        RAISE EXCEPTION USING ERRCODE = 'OS005',
            MESSAGE = format('%s of the %s records sent were not linked: a port was not added '
                             'first', coalesce(cardinality(r_seq), 0) - links_added,
                             coalesce(cardinality(r_seq), 0));
    END IF;
    INSERT INTO events(desk, seq, desk_event_id, at, kind, detail, desk_record_id, digest)
        SELECT p_desk, v.seq, v.desk_event_id, v.at, v.kind, v.detail, v.desk_record_id, v.digest
        FROM unnest(e_desk_event_id, e_seq, e_at, e_kind, e_detail, e_desk_record_id, e_digest)
             AS v(desk_event_id, seq, at, kind, detail, desk_record_id, digest);
END $f$;

-- A ticket printed from the central archive: counted, never reset.
CREATE OR REPLACE FUNCTION ostra12_note_printed(p_record bigint) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER AS $f$
DECLARE
    t integer;
BEGIN
    IF NOT (pg_has_role(session_user, 'ostra12_desk', 'MEMBER')
            OR pg_has_role(session_user, 'ostra12_office', 'MEMBER')) THEN
        RAISE EXCEPTION USING ERRCODE = '42501',
            MESSAGE = format('the login %s may not print from the central archive', session_user);
    END IF;
    INSERT INTO printed AS p(record_id, times) VALUES (p_record, 1)
        ON CONFLICT (record_id) DO UPDATE SET times = p.times + 1 RETURNING p.times INTO t;
    RETURN t;
END $f$;

-- What an administrator does ahead of time: keeps a name for a login (or moves a desk to
-- another login), or retires a desk. Only the layout's owner may.
CREATE OR REPLACE FUNCTION ostra12_admin_bind(p_desk text, p_login name) RETURNS text
LANGUAGE plpgsql AS $f$
DECLARE
    before name;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_login) THEN
        RAISE EXCEPTION USING ERRCODE = '42704', MESSAGE = format('there is no login %s', p_login);
    END IF;
    SELECT login INTO before FROM desks WHERE name = p_desk FOR UPDATE;
    IF FOUND THEN
        UPDATE desks SET login = p_login WHERE name = p_desk;
    ELSE
        INSERT INTO desks(name, login, first_seen) VALUES (p_desk, p_login, ostra12_now_ms());
    END IF;
    INSERT INTO centre_events(at, login, kind, desk, detail)
        VALUES (ostra12_now_ms(), session_user, 'bind', p_desk,
                format('desk %s bound to login %s (before: %s)', p_desk, p_login,
                       coalesce(before::text, 'none')));
    RETURN format('desk %s is fed by login %s', p_desk, p_login);
END $f$;

CREATE OR REPLACE FUNCTION ostra12_admin_retire(p_desk text) RETURNS text
LANGUAGE plpgsql AS $f$
BEGIN
    UPDATE desks SET retired = true WHERE name = p_desk;
    IF NOT FOUND THEN
        RAISE EXCEPTION USING ERRCODE = '42704', MESSAGE = format('there is no desk %s', p_desk);
    END IF;
    INSERT INTO centre_events(at, login, kind, desk, detail)
        VALUES (ostra12_now_ms(), session_user, 'retire', p_desk,
                format('desk %s retired: it takes nothing more', p_desk));
    RETURN format('desk %s is retired', p_desk);
END $f$;

DO $$ BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ostra12_desk') THEN
        CREATE ROLE ostra12_desk NOLOGIN; END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ostra12_office') THEN
        CREATE ROLE ostra12_office NOLOGIN; END IF;
    -- The functions see the layout's schema alone, whatever the caller's search_path holds.
    EXECUTE format('ALTER FUNCTION ostra12_bind_desk(text, text) SET search_path = %I, pg_temp;'
                   'ALTER FUNCTION ostra12_progress(text, text) SET search_path = %I, pg_temp;'
                   'ALTER FUNCTION ostra12_add_sources(text[]) SET search_path = %I, pg_temp;'
                   'ALTER FUNCTION ostra12_note_printed(bigint) SET search_path = %I, pg_temp;'
                   'ALTER FUNCTION ostra12_head(text) SET search_path = %I, pg_temp;'
                   'ALTER FUNCTION ostra12_now_ms() SET search_path = %I, pg_temp;'
                   'ALTER FUNCTION ostra12_note_bound(text, text) SET search_path = %I, pg_temp;'
                   'ALTER FUNCTION ostra12_refuse_renamed(text, text) SET search_path = %I, pg_temp;',
                   current_schema(), current_schema(), current_schema(), current_schema(),
                   current_schema(), current_schema(), current_schema(), current_schema());
    EXECUTE format('ALTER FUNCTION ostra12_push(text, text, bigint[], integer[], text[], '
                   'integer[], text[], integer[], integer[], integer[], text[], bytea[], '
                   'bigint[], text[], bigint[], bigint[], bytea[], text[], bigint[], bigint[], '
                   'bigint[], text[], text[], bigint[], bytea[]) SET search_path = %I, pg_temp',
                   current_schema());
END $$;
-- Desks and the office read; a desk writes through the functions alone.
REVOKE ALL ON ostra12_layout, sources, records, printed, links, events, desks, centre_events
    FROM PUBLIC, ostra12_desk, ostra12_office;
REVOKE ALL ON SEQUENCE sources_id_seq, records_id_seq, centre_events_id_seq
    FROM PUBLIC, ostra12_desk, ostra12_office;
GRANT SELECT ON ostra12_layout, sources, records, printed, links, events, desks, centre_events
    TO ostra12_desk, ostra12_office;
REVOKE ALL ON FUNCTION ostra12_now_ms(), ostra12_note_bound(text, text),
    ostra12_refuse_renamed(text, text),
    ostra12_bind_desk(text, text), ostra12_head(text),
    ostra12_progress(text, text), ostra12_add_sources(text[]), ostra12_note_printed(bigint),
    ostra12_admin_bind(text, name), ostra12_admin_retire(text),
    ostra12_push(text, text, bigint[], integer[], text[], integer[], text[], integer[],
                 integer[], integer[], text[], bytea[], bigint[], text[], bigint[], bigint[],
                 bytea[], text[], bigint[], bigint[], bigint[], text[], text[], bigint[], bytea[])
    FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ostra12_progress(text, text), ostra12_add_sources(text[]),
    ostra12_push(text, text, bigint[], integer[], text[], integer[], text[], integer[],
                 integer[], integer[], text[], bytea[], bigint[], text[], bigint[], bigint[],
                 bytea[], text[], bigint[], bigint[], bigint[], text[], text[], bigint[], bytea[])
    TO ostra12_desk;
GRANT EXECUTE ON FUNCTION ostra12_note_printed(bigint) TO ostra12_desk, ostra12_office;
INSERT INTO ostra12_layout(version) SELECT 4 WHERE NOT EXISTS (SELECT 1 FROM ostra12_layout);
UPDATE ostra12_layout SET version = 4 WHERE version < 4;
)sql");
}

} // namespace ostra::central
