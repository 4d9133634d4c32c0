#pragma once

#include "store/main_transfer.h"
#include "store/pg_connection.h"

#include <QByteArray>

#include <libpq-fe.h>

// Table Main of a catalogue database on a PostgreSQL server. Values travel
// in binary form, so a double arrives as its own 8 bytes; the records
// written go in by one binary COPY.
class Server_Main_Transfer final : public Main_Transfer {
public:
    Server_Main_Transfer(const QString& connectionString, bool reading, int answerLimitMs);

    void Read(const Id_Range& ids, const std::function<void(const Record&)>& take) override;
    Held Begin_Write() override;
    void Write(const Record& record) override;
    Id_Range Commit() override;
    QString Name() const override { return connection_->FileName(); }
    std::optional<qint64> Refused_Record() const override { return refusedRecord_; }

private:
    using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;
    PGconn* Handle() const { return connection_->Handle(); }
    bool Has_Catalogue();  // a table main
    // `what` says what failed, with %1 for the server's name.
    Result Run(const QByteArray& sql, ExecStatusType expected, const QString& what);
    [[noreturn]] void Fail(const QString& what, const char* detail) const;
    void Send_Copy_Data();

    // Closing it ends the server's side of a transaction not committed.
    std::shared_ptr<PgConnection> connection_;
    QByteArray copy_;  // rows not yet sent
    std::optional<qint64> lastHeld_;  // main's last ID when the write began
    std::optional<qint64> refusedRecord_;
};
