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
