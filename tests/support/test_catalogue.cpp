/*
 * Builds each test's catalogue in the engine it is given, then sends SQL to it. A file engine goes
 * through Make_Catalogue and the free Run_Sql and Query_Sql; a server engine goes through the
 * shared PgServer. A server that is not running leaves the name empty and keeps its error, so
 * Ready() is false. Use_In_Settings first removes any earlier settings file, then writes the
 * catalogue line only for a server.
 */
#include "support/test_catalogue.h"

#include <QDir>
#include <QFile>

#include "catalogue/catalogue_file.h"
#include "support/catalogue_fixture.h"
#include "support/pg_server.h"

std::string Engine_Name(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::File ? "File" : "Server";
}

TestCatalogue::TestCatalogue(Engine engine, const QString& folder) : engine_(engine)
{
    if (engine == Engine::File) {
        name_ = Make_Catalogue(folder + QStringLiteral("/musiclist.mdb"));
        return;
    }
    PgServer& server = PgServer::Shared();
    if (!server.Running()) {
        error_ = server.Error();
        return;
    }
    name_ = server.New_Catalogue();
}

void TestCatalogue::Run_Sql(const QString& sql) const
{
    if (engine_ == Engine::File)
        ::Run_Sql(name_, sql);
    else
        PgServer::Shared().Run_Sql(name_, sql);
}

QStringList TestCatalogue::Query_Sql(const QString& sql) const
{
    return engine_ == Engine::File ? ::Query_Sql(name_, sql) : PgServer::Shared().Query_Sql(name_, sql);
}

void TestCatalogue::Use_In_Settings() const
{
    // Removing the file first means a file catalogue runs with no settings file at all, so an
    // earlier server test's line cannot point the program at another catalogue.
    Forget_Settings();
    if (engine_ == Engine::File)
        return;
    const QString file = Settings_File_Name();
    QDir().mkpath(QFileInfo(file).path());
    QFile settings(file);
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << file.toStdString();
    settings.write("# written by a test\ncatalogue=" + name_.toUtf8() + "\n");
}

void Forget_Settings()
{
    QFile::remove(Settings_File_Name());
}
