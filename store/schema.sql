-- The catalogue: one row per film, and a single row of settings.
CREATE TABLE Films (
    "Numéro" INTEGER PRIMARY KEY AUTOINCREMENT,
    Titre TEXT,
    "Durée" TEXT,
    "Nb CD" TEXT,
    col1 TEXT, col2 TEXT, col3 TEXT, col4 TEXT, col5 TEXT,
    col6 TEXT, col7 TEXT, col8 TEXT, col9 TEXT
);

CREATE TABLE "Données" (
    visible1 INTEGER, nom1 TEXT, taille1 TEXT,
    visible2 INTEGER, nom2 TEXT, taille2 TEXT,
    visible3 INTEGER, nom3 TEXT, taille3 TEXT,
    visible4 INTEGER, nom4 TEXT, taille4 TEXT,
    visible5 INTEGER, nom5 TEXT, taille5 TEXT,
    visible6 INTEGER, nom6 TEXT, taille6 TEXT,
    visible7 INTEGER, nom7 TEXT, taille7 TEXT,
    visible8 INTEGER, nom8 TEXT, taille8 TEXT,
    visible9 INTEGER, nom9 TEXT, taille9 TEXT,
    visible10 INTEGER, nom10 TEXT, taille10 TEXT,
    autre1 TEXT, autre2 TEXT, autre3 TEXT, autre4 TEXT, autre5 TEXT,
    autre6 TEXT, autre7 TEXT, autre8 TEXT, autre9 TEXT, autre10 TEXT,
    A TEXT,
    B TEXT,
    C TEXT
);
