/*
 * Runs the catalogue tool binary named by CATALOGUE_TOOL with the given arguments and environment,
 * and returns its exit code together with its standard output and error, merged into one text.
 */
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

struct Tool_Run {
    int code = -1;
    QString output;
};

// Run in `folder` when given, so that a file made in the current folder shows.
inline Tool_Run Catalogue_Tool(const QStringList& arguments,
                               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                               const QString& folder = {})
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.setProcessEnvironment(environment);
    tool.setWorkingDirectory(folder);
    tool.start(QStringLiteral(CATALOGUE_TOOL), arguments);
    // A run past 60 seconds is killed and recorded as a test failure, but whatever it wrote so far
    // is still returned, with code -1.
    if (!tool.waitForFinished(60'000)) {
        tool.kill();
        tool.waitForFinished();
        ADD_FAILURE() << "brindle-catalogue did not finish: " << arguments.join(' ').toStdString();
    }
    // A crash or kill gives -1, so it is never mistaken for a real exit code.
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1, QString::fromUtf8(tool.readAll())};
}
