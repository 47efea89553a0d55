-- What the server itself keeps of the list's rules, whatever program or tool
-- writes to it. Run by the owner of the tables, in the list's schema, when the
-- list is set up (and once on a list set up by an earlier version).

-- Each table's version, moved once by every transaction that writes to it,
-- inside that transaction: a program that read a version sees another one
-- after any later commit, in whatever order the writers began. The films are
-- counted too, for the rule that one of them always stays.
CREATE TABLE IF NOT EXISTS "Versions" (
    "Table" text PRIMARY KEY,
    "Version" bigint NOT NULL,
    "Lignes" bigint NOT NULL,
    "Transaction" bigint
);
INSERT INTO "Versions" ("Table", "Version", "Lignes")
    SELECT 'Films', 1, count(*) FROM "Films" ON CONFLICT DO NOTHING;
INSERT INTO "Versions" ("Table", "Version", "Lignes")
    SELECT 'Données', 1, count(*) FROM "Données" ON CONFLICT DO NOTHING;

-- Owned by the owner of the tables: the household's logins read the versions
-- and cannot move them by hand.
CREATE OR REPLACE FUNCTION pelirex_table_ecrite() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    ecart bigint := 0;
BEGIN
    IF TG_OP = 'INSERT' THEN
        SELECT count(*) INTO ecart FROM ajoutees;
    ELSIF TG_OP = 'DELETE' THEN
        SELECT -count(*) INTO ecart FROM effacees;
    END IF;
    UPDATE "Versions"
       SET "Version" = "Version" + CASE WHEN "Transaction" = txid_current() THEN 0 ELSE 1 END,
           "Transaction" = txid_current(),
           "Lignes" = CASE WHEN TG_OP = 'TRUNCATE' THEN 0 ELSE "Lignes" + ecart END
     WHERE "Table" = TG_TABLE_NAME;
    RETURN NULL;
END $$;

-- At the commit of every transaction that wrote films: one film at least
-- stays. Two transactions that write films wait for each other on their row
-- of "Versions", so the count is exact whatever their isolation level.
CREATE OR REPLACE FUNCTION pelirex_un_film_reste() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    IF (SELECT "Lignes" FROM "Versions" WHERE "Table" = 'Films') < 1 THEN
        RAISE EXCEPTION 'Au moins un film doit rester présent dans la base.'
            USING ERRCODE = 'check_violation';
    END IF;
    RETURN NULL;
END $$;

DO $$
DECLARE
    tableau text;
BEGIN
    FOREACH tableau IN ARRAY ARRAY['Films', 'Données'] LOOP
        EXECUTE format('DROP TRIGGER IF EXISTS "Version : ajout" ON %I', tableau);
        EXECUTE format('DROP TRIGGER IF EXISTS "Version : effacement" ON %I', tableau);
        EXECUTE format('DROP TRIGGER IF EXISTS "Version : modification" ON %I', tableau);
        EXECUTE format('DROP TRIGGER IF EXISTS "Version : vidage" ON %I', tableau);
        EXECUTE format('CREATE TRIGGER "Version : ajout" AFTER INSERT ON %I REFERENCING NEW TABLE AS ajoutees '
                       'FOR EACH STATEMENT EXECUTE FUNCTION pelirex_table_ecrite()', tableau);
        EXECUTE format('CREATE TRIGGER "Version : effacement" AFTER DELETE ON %I REFERENCING OLD TABLE AS effacees '
                       'FOR EACH STATEMENT EXECUTE FUNCTION pelirex_table_ecrite()', tableau);
        EXECUTE format('CREATE TRIGGER "Version : modification" AFTER UPDATE ON %I '
                       'FOR EACH STATEMENT EXECUTE FUNCTION pelirex_table_ecrite()', tableau);
        EXECUTE format('CREATE TRIGGER "Version : vidage" AFTER TRUNCATE ON %I '
                       'FOR EACH STATEMENT EXECUTE FUNCTION pelirex_table_ecrite()', tableau);
    END LOOP;
END $$;
DROP TRIGGER IF EXISTS "Un film reste" ON "Versions";
CREATE CONSTRAINT TRIGGER "Un film reste" AFTER UPDATE ON "Versions" DEFERRABLE INITIALLY DEFERRED
    FOR EACH ROW WHEN (NEW."Table" = 'Films') EXECUTE FUNCTION pelirex_un_film_reste();

-- The household's logins: members of the list's own group, which may read and
-- write films, settings and loans but neither drop, alter nor empty a table.
-- The owner stays the login that set the list up. Made when that login may
-- create roles; otherwise granted to a group the administrator made first.
DO $$
DECLARE
    membres text := left(current_database(), 55) || '_membres';
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = membres) THEN
        IF NOT (SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = current_user) THEN
            RETURN;
        END IF;
        EXECUTE format('CREATE ROLE %I NOLOGIN', membres);
    END IF;
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO %I', current_schema(), membres);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON "Films", "Données", "Prêts" TO %I', membres);
    EXECUTE format('GRANT SELECT ON "Versions" TO %I', membres);
    EXECUTE format('GRANT USAGE, SELECT, UPDATE ON SEQUENCE %s, %s TO %I',
                   pg_get_serial_sequence('"Films"', 'Numéro'), pg_get_serial_sequence('"Prêts"', 'Numéro'),
                   membres);
END $$;
