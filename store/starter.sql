-- What a new catalogue holds: the extra-column settings and a few films.
INSERT INTO "Données" (
    visible1, nom1, taille1, visible2, nom2, taille2, visible3, nom3, taille3,
    visible4, nom4, taille4, visible5, nom5, taille5, visible6, nom6, taille6,
    visible7, nom7, taille7, visible8, nom8, taille8, visible9, nom9, taille9,
    visible10, nom10, taille10, "A", "B", "C")
VALUES (
    1, 'Réalisateur', '2500', 1, 'Genre', '1500', 1, 'En prêt', '1500',
    0, 'Acteur principal', '2500', 0, 'Date', '1000', 0, 'Qualité', '1000',
    0, 'Codec vidéo', '1500', 0, 'Codec audio', '1500', 0, 'Taille du fichier', '1500',
    0, '', '1500', '', 'i', 'T');

INSERT INTO "Films" ("Titre", "Durée", "Nb CD", col1, col2, col3) VALUES
    ('Le Fabuleux Destin d''Amélie Poulain', '2H02', '2', 'Jean-Pierre Jeunet', 'Comédie', NULL),
    ('La Haine', '1H38', '1', 'Mathieu Kassovitz', 'Drame', NULL),
    ('Les Visiteurs', '1H47', '1', 'Jean-Marie Poiré', 'Comédie', 'Paul'),
    ('Le Dîner de cons', '1H20', '1', 'Francis Veber', 'Comédie', NULL),
    ('Être et avoir', '1H44', '1', 'Nicolas Philibert', 'Documentaire', NULL);
