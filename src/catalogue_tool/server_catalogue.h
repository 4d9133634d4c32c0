#pragma once

#include "catalogue_tool/catalogue_side.h"

#include <QByteArray>
#include <QString>

#include <libpq-fe.h>
#include <memory>

// A catalogue database on a PostgreSQL server, through libpq. Values travel
// in binary form, so a double arrives as its own 8 bytes.
class Server_Catalogue : public Catalogue_Side {
public:
    // `shown` names the server in messages: the connection without its password.
    Server_Catalogue(const QString& connection, const QString& shown, bool reading);

    void Read(std::optional<qint64> after, const std::function<void(const Record&)>& take) override;
    Held Begin_Write() override;
    void Write(const Record& record) override;
    void Commit() override;

private:
    using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;
    bool Has_Catalogue();  // a table main
    // `what` says what failed, with %1 for the server's name.
    Result Run(const QByteArray& sql, ExecStatusType expected, const QString& what);
    [[noreturn]] void Fail(const QString& what, const char* detail) const;
    void Send_Copy_Data();

    QString shown_;
    // Closing it ends the server's side of a transaction not committed.
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn_{nullptr, &PQfinish};
    QByteArray copy_;  // rows not yet sent
};
