#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

// The limit CTest relies on, now that a whole suite runs in one process: it
// holds each test, and a test past it ends the program naming the test. Two
// probe tests sleep as long as the watching test asks them to; skipped in a
// normal run.

namespace {

int Watchdog_Probe_Sleep_Ms()
{
    return qEnvironmentVariableIntValue("BRINDLE_WATCHDOG_PROBE_MS");
}

struct WatchdogRun {
    bool finished = false;
    int exit_code = -1;
    QString errors;
};

WatchdogRun Run_Watchdog_Probes(int sleep_ms, int limit_s)
{
    QProcess probes;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("BRINDLE_WATCHDOG_PROBE_MS", QString::number(sleep_ms));
    environment.insert("BRINDLE_TEST_TIMEOUT", QString::number(limit_s));
    probes.setProcessEnvironment(environment);
    probes.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TestWatchdogProbe.*"});
    WatchdogRun run;
    // Ample over a busy machine: a probe run takes a few seconds.
    run.finished = probes.waitForFinished(60'000);
    if (!run.finished)
        probes.kill();
    probes.waitForFinished();
    run.exit_code = probes.exitCode();
    run.errors = QString::fromLocal8Bit(probes.readAllStandardError());
    return run;
}

}  // namespace

TEST(TestWatchdogProbe, Sleeps)
{
    if (Watchdog_Probe_Sleep_Ms() <= 0)
        GTEST_SKIP() << "run by TestWatchdog only";
    QThread::msleep(Watchdog_Probe_Sleep_Ms());
}

TEST(TestWatchdogProbe, SleepsAgain)
{
    if (Watchdog_Probe_Sleep_Ms() <= 0)
        GTEST_SKIP() << "run by TestWatchdog only";
    QThread::msleep(Watchdog_Probe_Sleep_Ms());
}

TEST(TestWatchdog, StopsATestPastItsLimitAndNamesIt)
{
    const WatchdogRun run = Run_Watchdog_Probes(600'000, 1);
    ASSERT_TRUE(run.finished) << "the hung test was never stopped";
    EXPECT_NE(run.exit_code, 0);
    EXPECT_TRUE(run.errors.contains("TestWatchdogProbe.Sleeps ran past its 1 s and was stopped."))
        << run.errors.toStdString();
}

TEST(TestWatchdog, EachTestHasTheWholeLimit)
{
    // Together past the limit, each within it.
    const WatchdogRun run = Run_Watchdog_Probes(700, 1);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains("ran past")) << run.errors.toStdString();
}
