#pragma once

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// The two engines a catalogue can live in; tests run against both from one
// parameterised fixture (INSTANTIATE_TEST_SUITE_P(..., Both_Engines, Engine_Name)).
enum class Engine { File, Server };
inline const auto Both_Engines = ::testing::Values(Engine::File, Engine::Server);
std::string Engine_Name(const ::testing::TestParamInfo<Engine>& info);

// A fresh, empty catalogue: a file made from data/musiclist.sql in `folder`,
// or a new database on the tests' shared PostgreSQL server.
class TestCatalogue {
public:
    TestCatalogue(Engine engine, const QString& folder);

    Engine Kind() const { return engine_; }
    // What DBEngine::OpenDatabase and the settings line take.
    const QString& Name() const { return name_; }
    // Whether the catalogue could be made (the server started); else Error().
    bool Ready() const { return !name_.isEmpty(); }
    QString Error() const { return error_; }

    // Through a connection of their own, as another program's; an SQL error
    // fails the test. SQL both engines take: Main's names unquoted.
    void Run_Sql(const QString& sql) const;
    // The first column of every row, as text ("NULL" for NULL).
    QStringList Query_Sql(const QString& sql) const;

    // Makes the program open this catalogue: the settings file's line
    // `catalogue=` for a server, none for a file (found by its folder).
    void Use_In_Settings() const;

private:
    Engine engine_;
    QString name_;
    QString error_;
};

// Removes the settings file the tests wrote.
void Forget_Settings();
