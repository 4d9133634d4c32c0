/*
 * Makes the catalogue follow a sound file's rename: every Main record whose path is the old name
 * gets the new name and, when given, the new times. It first checks that some record names the old
 * file, then runs one UPDATE with RETURNING to collect the IDs of the records it changed. A
 * database error becomes the result's failure text instead of an exception.
 */
#include "catalogue/follow_rename.h"

#include "store/database.h"
#include "store/db_connection.h"
#include "store/db_engine.h"
#include "store/pg_connection.h"
#include "common/numeric_text.h"

#include <QFileInfo>

namespace {

// As a bound time box is stored: empty is NULL, else its seconds.
QVariant Stored_Time(const QString& text)
{
    return text.trimmed().isEmpty() ? QVariant() : QVariant(Time_Value(text));
}

}  // namespace

FollowResult Follow_Rename(const QString& catalogueFile, const RenamedFile& rename)
{
    // There is nothing to do when the name is unchanged and no times are given, or when a local
    // catalogue file does not exist.
    if ((rename.oldFile == rename.newFile && !rename.times)
        || (!Is_Server_Catalogue(catalogueFile) && !QFileInfo::exists(catalogueFile)))
        return {};
    // Declared outside the try, so the catch can tell whether the failure came after a record was
    // known to name the old file.
    bool named = false;
    try {
        auto database = DBEngine::OpenDatabase(catalogueFile);
        DbConnection& connection = database->Connection();
        // Looked up first, so a rename of a file no record names never waits
        // on another program's write.
        named = connection.Prepare(QStringLiteral("SELECT 1 FROM Main WHERE %1 LIMIT 1")
                                       .arg(connection.Path_Is(QStringLiteral("?1"))))
                    .Bind(1, rename.oldFile)
                    .Step();
        if (!named)
            return {};

        QString sql = QStringLiteral("UPDATE Main SET PathFilename = ?1");
        QVariantList values{rename.newFile};
        if (const auto& times = rename.times) {
            sql += QStringLiteral(", IntroTime = ?2, Ovlaptime = ?3");
            values << Stored_Time(times->introTime) << Stored_Time(times->ovlapTime);
            if (times->playTime) {
                sql += QStringLiteral(", PlayTime = ?4");
                values << Stored_Time(*times->playTime);
            }
        }
        // The old name is bound last, so its placeholder number is the count of values: 2 with no
        // times, 4 with intro and overlap times, 5 with a play time as well.
        values << rename.oldFile;
        // One statement: one transaction.
        sql += QStringLiteral(" WHERE %1 RETURNING ID").arg(connection.Path_Is(QStringLiteral("?%1").arg(values.size())));
        auto update = connection.Prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            update.Bind(i + 1, values[i]);
        FollowResult result;
        while (update.Step())
            result.followed << update.Integer(0);
        return result;
    } catch (const DbError& error) {
        return {{}, (named ? QStringLiteral("The catalogue still names the old file: ")
                           : QStringLiteral("The catalogue may still name the old file: "))
                        + error.message};
    }
}
