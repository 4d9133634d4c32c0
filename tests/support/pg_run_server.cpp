// Starts or stops the one test server that a CTest run shares:
//   pg_run_server start|stop PATH_FILE
// `start` leaves the server running until `stop`, or until CTest (our parent)
// is gone.
#include "support/pg_server.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3 || (arguments[1] != "start" && arguments[1] != "stop")) {
        std::fprintf(stderr, "usage: pg_run_server start|stop PATH_FILE\n");
        return 2;
    }
    if (arguments[1] == "stop") {
        PgServer::Stop_Run_Server(arguments[2]);
        return 0;
    }
    QString error;
    if (PgServer::Start_Run_Server(arguments[2], getppid(), error))
        return 0;
    std::fprintf(stderr, "The test server did not start: %s\n", qPrintable(error));
    return 1;
}
