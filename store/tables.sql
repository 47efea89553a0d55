-- The catalogue's tables, described once for both engines: the build writes
-- from this file the script of the catalogue file (SQLite) and that of a list
-- on a PostgreSQL server (pelirex-mkscripts, TableScript.h), so that the two
-- can never describe different tables. The annotations:
--   "Name"          a table, column or index, always in double quotes here;
--                   each script quotes only the names its engine needs quoted
--                   (the server folds unquoted names to lower case).
--   {key}           the counter key of a table: AUTOINCREMENT on the file, an
--                   identity column on the server.
--   {file: ...}     a piece of a line for one engine alone; on the other the
--   {server: ...}   piece and the blanks before it are left out.
--   file: /server:  at the start of a line: the line for that engine alone.
--   @loans          the loans' part begins: also run alone on a list made
--                   before loans (hence IF NOT EXISTS).
-- Lines starting with "--" are left out of both scripts.

-- Titles sort in French order: on the file through the program's own
-- collation, named in its queries; on the server through an ICU collation.
server: CREATE COLLATION IF NOT EXISTS pelirex_fr (provider = icu, locale = 'fr-FR');

-- One row per film.
CREATE TABLE "Films" (
    "Numéro" {key},
    "Titre" TEXT {server: COLLATE pelirex_fr},
    "Durée" TEXT,
    "Nb CD" TEXT,
    "col1" TEXT, "col2" TEXT, "col3" TEXT, "col4" TEXT, "col5" TEXT,
    "col6" TEXT, "col7" TEXT, "col8" TEXT, "col9" TEXT
);

-- A single row of settings: the ten extra columns (nine in use), and A, B, C.
CREATE TABLE "Données" (
    "visible1" INTEGER, "nom1" TEXT, "taille1" TEXT,
    "visible2" INTEGER, "nom2" TEXT, "taille2" TEXT,
    "visible3" INTEGER, "nom3" TEXT, "taille3" TEXT,
    "visible4" INTEGER, "nom4" TEXT, "taille4" TEXT,
    "visible5" INTEGER, "nom5" TEXT, "taille5" TEXT,
    "visible6" INTEGER, "nom6" TEXT, "taille6" TEXT,
    "visible7" INTEGER, "nom7" TEXT, "taille7" TEXT,
    "visible8" INTEGER, "nom8" TEXT, "taille8" TEXT,
    "visible9" INTEGER, "nom9" TEXT, "taille9" TEXT,
    "visible10" INTEGER, "nom10" TEXT, "taille10" TEXT,
    "autre1" TEXT, "autre2" TEXT, "autre3" TEXT, "autre4" TEXT, "autre5" TEXT,
    "autre6" TEXT, "autre7" TEXT, "autre8" TEXT, "autre9" TEXT, "autre10" TEXT,
    "A" TEXT,
    "B" TEXT,
    "C" TEXT
);

@loans
-- Loans: who has which film since when, and when it came back. Dates are ISO
-- texts ("2026-12-16T20:15:00", "2026-12-31"); a missing "Rendu le" is a film
-- still out. A film deleted takes its loans with it: a trigger on the file, a
-- cascade on the server.
CREATE TABLE IF NOT EXISTS "Prêts" (
    "Numéro" {key},
    "Film" INTEGER NOT NULL {server: REFERENCES "Films" ("Numéro") ON DELETE CASCADE},
    "Emprunteur" TEXT NOT NULL,
    "Prêté le" TEXT NOT NULL,
    "Retour prévu" TEXT,
    "Rendu le" TEXT
);
-- A film is out to one borrower at a time: the database itself refuses a second open loan.
CREATE UNIQUE INDEX IF NOT EXISTS "Prêts en cours" ON "Prêts" ("Film") WHERE "Rendu le" IS NULL;
CREATE INDEX IF NOT EXISTS "Prêts des films" ON "Prêts" ("Film");
file: CREATE TRIGGER IF NOT EXISTS "Prêts des films supprimés" AFTER DELETE ON "Films"
file: BEGIN
file:     DELETE FROM "Prêts" WHERE "Film" = old."Numéro";
file: END;
