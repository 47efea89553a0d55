-- Loans: who has which film since when, and when it came back. A film is out
-- to one borrower at a time: the database itself refuses a second open loan.
-- Dates are ISO texts ("2026-12-16T20:15:00", "2026-12-31"); a missing
-- "Rendu le" is a film still out.
CREATE TABLE IF NOT EXISTS "Prêts" (
    "Numéro" INTEGER PRIMARY KEY AUTOINCREMENT,
    Film INTEGER NOT NULL,
    Emprunteur TEXT NOT NULL,
    "Prêté le" TEXT NOT NULL,
    "Retour prévu" TEXT,
    "Rendu le" TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS "Prêts en cours" ON "Prêts" (Film) WHERE "Rendu le" IS NULL;
CREATE INDEX IF NOT EXISTS "Prêts des films" ON "Prêts" (Film);
-- A film deleted takes its loans with it.
CREATE TRIGGER IF NOT EXISTS "Prêts des films supprimés" AFTER DELETE ON Films
BEGIN
    DELETE FROM "Prêts" WHERE Film = old."Numéro";
END;
