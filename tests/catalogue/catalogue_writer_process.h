#pragma once

// Runs the catalogue writer (catalogue_writer.cpp), another copy of the
// catalogue window in a process of its own, and reads its lines.
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

inline const QString Catalogue_Writer = QStringLiteral(CATALOGUE_WRITER);

// Reads the writer's lines as they come.
class Writer_Output {
public:
    explicit Writer_Output(QProcess& process) : process_(process) {}

    bool Wait_For(const QString& line, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!Lines().contains(line)) {
            if (timer.elapsed() > timeoutMs)
                return false;
            if (!process_.waitForReadyRead(100) && process_.state() != QProcess::Running)
                return false;
        }
        return true;
    }

    QStringList Lines()
    {
        text_ += QString::fromUtf8(process_.readAllStandardOutput());
        QStringList lines = text_.split('\n');
        lines.removeLast();  // an unfinished line, or the empty rest
        return lines;
    }

private:
    QProcess& process_;
    QString text_;
};
