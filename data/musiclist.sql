-- The song catalogue: one record per song in table Main. ID is the hidden
-- bookmark; records are read in order of (Title, ID).
PRAGMA journal_mode = WAL;

CREATE TABLE Main (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    Title        TEXT COLLATE NOCASE NOT NULL DEFAULT '',
    Artist       TEXT,
    Comments     TEXT,
    Year         NUMERIC,
    ArtistType   TEXT,
    Tempo        TEXT,
    SongEnd      TEXT,
    MFGO         TEXT,
    Race         TEXT,
    Duration     REAL,
    IntroTime    REAL,
    Ovlaptime    REAL,
    PlayTime     REAL,
    PathFilename TEXT,
    SongKey      TEXT,
    DayPart      TEXT
);

CREATE INDEX Title ON Main (Title, ID);

-- A song's records by its file, so a rename finds the records to follow it.
CREATE INDEX PathFilename ON Main (PathFilename);

-- The three-letter pieces of every title, kept by triggers, so a find of a
-- title holding a text reads only the titles that have all its pieces.
CREATE VIRTUAL TABLE TitleText USING fts5(Title, content='Main', content_rowid='ID', tokenize='trigram',
                                          detail='none', columnsize=0);
CREATE TRIGGER TitleTextInsert AFTER INSERT ON Main BEGIN
    INSERT INTO TitleText (rowid, Title) VALUES (new.ID, new.Title);
END;
CREATE TRIGGER TitleTextDelete AFTER DELETE ON Main BEGIN
    INSERT INTO TitleText (TitleText, rowid, Title) VALUES ('delete', old.ID, old.Title);
END;
CREATE TRIGGER TitleTextUpdate AFTER UPDATE OF ID, Title ON Main BEGIN
    INSERT INTO TitleText (TitleText, rowid, Title) VALUES ('delete', old.ID, old.Title);
    INSERT INTO TitleText (rowid, Title) VALUES (new.ID, new.Title);
END;

-- The number of records, kept by triggers, so the count never walks the table.
CREATE TABLE MainCount (Records INTEGER NOT NULL);
INSERT INTO MainCount SELECT count(*) FROM Main;
CREATE TRIGGER MainCountInsert AFTER INSERT ON Main BEGIN
    UPDATE MainCount SET Records = Records + 1;
END;
CREATE TRIGGER MainCountDelete AFTER DELETE ON Main BEGIN
    UPDATE MainCount SET Records = Records - 1;
END;

-- The records still without an artist or a year (none, or only blanks), in
-- the record order, and how many they are, so the operator reaches them at
-- once. The conditions here and in the program are the same text.
CREATE INDEX NoArtist ON Main (Title, ID) WHERE Artist IS NULL OR trim(Artist) = '';
CREATE INDEX NoYear ON Main (Title, ID) WHERE Year IS NULL OR trim(Year) = '';
CREATE TABLE MainMissing (Artists INTEGER NOT NULL, Years INTEGER NOT NULL);
INSERT INTO MainMissing SELECT count(*) FILTER (WHERE Artist IS NULL OR trim(Artist) = ''),
                               count(*) FILTER (WHERE Year IS NULL OR trim(Year) = '') FROM Main;
CREATE TRIGGER MainMissingInsert AFTER INSERT ON Main BEGIN
    UPDATE MainMissing SET Artists = Artists + (new.Artist IS NULL OR trim(new.Artist) = ''),
                           Years = Years + (new.Year IS NULL OR trim(new.Year) = '');
END;
CREATE TRIGGER MainMissingDelete AFTER DELETE ON Main BEGIN
    UPDATE MainMissing SET Artists = Artists - (old.Artist IS NULL OR trim(old.Artist) = ''),
                           Years = Years - (old.Year IS NULL OR trim(old.Year) = '');
END;
CREATE TRIGGER MainMissingUpdate AFTER UPDATE OF Artist, Year ON Main BEGIN
    UPDATE MainMissing SET Artists = Artists + (new.Artist IS NULL OR trim(new.Artist) = '')
                                             - (old.Artist IS NULL OR trim(old.Artist) = ''),
                           Years = Years + (new.Year IS NULL OR trim(new.Year) = '')
                                         - (old.Year IS NULL OR trim(old.Year) = '');
END;
