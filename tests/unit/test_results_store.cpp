// The results store: live records read back, the questions over a small known set, interrupted
// runs, schema versions and refusals, hostile text, and the import of earlier versions' files.
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "ResultsSamples.h"
#include "TestFiles.h"
#include "plan/PlanFile.h"
#include "plan/RunReport.h"
#include "production/ProductionLog.h"
#include "results/ResultsForwarder.h"
#include "results/ResultsForwarderThread.h"
#include "results/ResultsImport.h"
#include "results/ResultsLocation.h"
#include "results/ResultsQuery.h"
#include "results/ResultsStore.h"
#include "results/ResultsSummary.h"
#include "results/ResultsText.h"

namespace {

using samples::at;
using samples::makeRun;
using samples::record;
const QDate Day7(2026, 12, 7);  // a Monday: week 2026-W50
const QDate Day8(2026, 12, 8);

constexpr int WriterRuns = 40;

// The other program of twoWritersAtOnce: records WriterRuns runs of one station.
int writeRuns(const QString& folder, const QString& station) {
    ResultsStore store;
    QString error;
    if (!store.open(folder, ResultsStore::Access::ReadWrite, error)) {
        qWarning("%s", qPrintable(error));
        return 1;
    }
    for (int n = 0; n < WriterRuns; ++n)
        if (!record(store, makeRun(QString::number(n), at(Day8, 8, n), "pfp",
                                   RunRecord::End::Completed, station)))
            return 1;
    return 0;
}

}  // namespace

class TestResultsStore : public QObject {
    Q_OBJECT

private slots:
    // Five units over two days (hand-counted below), two EDID units, one other station.
    void questionsOverAKnownSet() {
        QTemporaryDir dir;
        ResultsStore store;
        QString e;
        QVERIFY2(store.open(dir.path(), ResultsStore::Access::ReadWrite, e), qPrintable(e));
        QVERIFY(QFile::exists(dir.filePath("results.sqlite")));
        QList<RunRecord> runs = {
            makeRun("A", at(Day7, 9, 0), "ppp"),
            makeRun("B", at(Day7, 9, 10), "pfp"),
            makeRun("B", at(Day7, 9, 20), "ppp"),
            makeRun("C", at(Day7, 9, 30), "pfp"),
            makeRun("C", at(Day8, 10, 5), "ppf", RunRecord::End::Completed, "line3-a"),
            makeRun("D", at(Day8, 10, 10), "p--", RunRecord::End::Stopped),
            makeRun("E", at(Day8, 10, 20), "ppp"),
        };
        runs[1].steps[1].defect = "mura";  // C's two failures have no code
        for (const RunRecord& r : runs) QVERIFY(record(store, r));
        UnitRecord u;
        u.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        u.started = at(Day8, 9, 0);
        u.ended = u.started.addSecs(40);
        u.station = "line3-b";
        u.serial = "E";
        u.goldenFile = "golden.bin";
        u.verdict = UnitRecord::Verdict::Pass;
        u.stages[0] = {true, true, 3, "patched"};
        QVERIFY2(store.unitRecorded(u, e), qPrintable(e));
        u.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        u.serial = "F";
        u.verdict = UnitRecord::Verdict::Fail;
        u.failedStage = 3;
        u.message = "byte 12 differs";
        QVERIFY2(store.unitRecorded(u, e), qPrintable(e));
        QVERIFY(store.unitRecorded(u, e));  // recorded once only

        ResultsQuery q(store);
        QList<ResultRow> rows;
        QVERIFY(q.history("C", rows, e));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].station, QString("line3-a"));  // newest first, every station
        QCOMPARE(rows[0].failed.size(), 1);
        QCOMPARE(rows[0].failed[0].step, 3);
        QCOMPARE(rows[0].failed[0].note, QString("note 3"));
        QCOMPARE(rows[1].verdict, QString("FAIL"));
        QVERIFY(rows[1].report.isEmpty());
        QVERIFY(q.history("F", rows, e));
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows[0].kind == ResultRow::Kind::Unit && rows[0].failure ==
                                                             "Read back: byte 12 "
                                                             "differs");
        QVERIFY(q.history("B", rows, e));
        QCOMPARE(ResultsText::failed(rows[1]), QString("step 2: [mura] note 2"));
        QVERIFY(q.history("E", rows, e));
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows[0].kind == ResultRow::Kind::Run && rows[1].kind == ResultRow::Kind::Unit);

        // Columns: filter, runs counted.
        const QList<QPair<ResultsFilter, qint64>> counts = {
            {{}, 7},
            {{"2026-12-08", "", "", "", "", ""}, 3},
            {{"", "2026-12-07", "", "", "", ""}, 4},
            {{"", "", "", "", "", "FAIL"}, 3},
            {{"", "", "", "line3-a", "", ""}, 1},
            {{"", "", "", "line3-%", "", ""}, 0},
            {{"", "", "Incoming", "", "Ann", "STOPPED"}, 1},
        };
        for (const auto& [filter, n] : counts) {
            qint64 count = -1;
            QVERIFY(q.runCount(filter, count, e));
            QCOMPARE(count, n);
        }
        QVERIFY(q.runs({}, 2, 2, rows, e));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].serial + rows[1].serial, QString("CC"));
        QCOMPARE(rows[1].endText, QString("completed"));
        QVERIFY(q.runs({}, 5, 10, rows, e));
        QCOMPARE(rows.size(), 2);

        QList<YieldRow> yield;
        QVERIFY(q.yield({}, ResultsQuery::Period::Day, yield, e));
        QCOMPARE(yield.size(), 2);
        // Columns: period, runs, units, first pass, final pass.
        QCOMPARE(QStringList({yield[0].period, yield[1].period}),
                 QStringList({"2026-12-07", "2026-12-08"}));
        QCOMPARE(QList<int>({yield[0].runs, yield[0].units, yield[0].firstPass, yield[0].finalPass,
                             yield[0].retests()}),
                 QList<int>({4, 3, 1, 2, 1}));
        QCOMPARE(QList<int>({yield[1].runs, yield[1].units, yield[1].firstPass, yield[1].finalPass,
                             yield[1].retests()}),
                 QList<int>({3, 2, 1, 1, 1}));
        QVERIFY(q.yield({}, ResultsQuery::Period::Week, yield, e));
        QCOMPARE(yield.size(), 1);
        QCOMPARE(yield[0].period, QString("2026-W50"));
        QCOMPARE(
            QList<int>({yield[0].runs, yield[0].units, yield[0].firstPass, yield[0].finalPass}),
            QList<int>({7, 5, 2, 3}));

        QList<ParetoRow> pareto;
        QVERIFY(q.pareto({}, pareto, e));
        QCOMPARE(pareto.size(), 2);
        QCOMPARE(pareto[0].step, 2);
        QCOMPARE(pareto[0].count, 2);
        QCOMPARE(pareto[0].instruction, QString("Black field"));
        QCOMPARE(pareto[1].step, 3);
        QCOMPARE(pareto[1].cumulative, 1.0);
        // By code: the uncoded after every code, however many; the shares of all failures.
        QList<DefectParetoRow> defects;
        QVERIFY(q.paretoDefects({"2026-12-08", "", "", "", "", ""}, defects, e));
        QCOMPARE(defects.size(), 1);
        QVERIFY(q.paretoDefects({}, defects, e));
        QCOMPARE(defects.size(), 2);
        QCOMPARE(defects[0].name() + " " + defects[1].name(), QString("mura (no code)"));
        QCOMPARE(QList<int>({defects[0].count, defects[1].count}), QList<int>({1, 2}));
        QVERIFY(qAbs(defects[0].cumulative - 1.0 / 3) < 1e-9 && defects[1].cumulative == 1.0);

        TodayCounts today;
        QVERIFY(q.todayCounts("line3-b", Day8, today, e));
        // D stopped, E passed; E's and F's EDID units; together D, E (unit, then run), F.
        QCOMPARE(QList<int>({today.runs.units, today.runs.passed, today.runs.firstPass}),
                 QList<int>({2, 1, 1}));
        QCOMPARE(QList<int>({today.edid.units, today.edid.passed, today.edid.failed()}),
                 QList<int>({2, 1, 1}));
        QCOMPARE(
            QList<int>({today.together.units, today.together.passed, today.together.firstPass}),
            QList<int>({3, 1, 1}));

        PreviousRuns previous;
        QVERIFY(q.previousRuns("C", previous, e));
        QCOMPARE(previous.sentence(Day8),
                 QString("3rd run of this unit: last FAIL at step 3, 10:05, station line3-a"));
        QVERIFY(q.previousRuns("B", previous, e));
        QCOMPARE(previous.sentence(Day8),
                 QString("3rd run of this unit: last PASS, 2026-12-07 09:20, station line3-b"));
        QVERIFY(q.previousRuns("D", previous, e));
        QVERIFY(previous.sentence(Day8).startsWith("2nd run of this unit: last STOPPED at step 2"));
        QVERIFY(q.previousRuns("nobody", previous, e));
        QVERIFY(previous.sentence(Day8).isEmpty());
        const QList<QPair<int, QString>> ordinals = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},
                                                     {4, "4th"},   {11, "11th"}, {12, "12th"},
                                                     {13, "13th"}, {21, "21st"}, {102, "102nd"}};
        for (const auto& [n, text] : ordinals) QCOMPARE(PreviousRuns::ordinal(n), text);

        // The summary page: both charts, the figures, nothing unescaped.
        ResultsSummary::Content c{"all <runs>", ResultsQuery::Period::Day, {}, pareto, "now",
                                  defects};
        QVERIFY(q.yield({}, ResultsQuery::Period::Day, c.yield, e));
        const QString page = QString::fromUtf8(ResultsSummary::html(c));
        QCOMPARE(page.count("<svg"), 3);
        QVERIFY(page.contains("<td>(no code)</td><td class=\"num\">2</td>"));
        QVERIFY(page.contains("all &lt;runs&gt;") && page.contains("5 units in 7 runs"));
        QVERIFY(page.contains("first-pass yield 40.0 %, final yield 60.0 %, 2 retests"));
        const ChartModel chart = ChartModel::yield(c.yield, "t");
        QCOMPARE(chart.bars.size(), 4);
        QVERIFY(qAbs(chart.bars[1].rect.height() - chart.plot.height() * 2 / 3) < 1e-6);
    }

    // Quotes, semicolons, LIKE wildcards, non-Latin text and 200 characters go in and come out
    // unchanged; a statement in a serial is only a serial.
    void hostileTextRoundTrips() {
        QTemporaryDir dir;
        ResultsStore store;
        QString e;
        QVERIFY(store.open(dir.filePath("s.sqlite"), ResultsStore::Access::ReadWrite, e));
        const QStringList texts = {"'); DROP TABLE runs;--", "O'Brien \"Ann\"; 100% _x_",
                                   QString::fromUtf8("Ünit 試験 ✓"), QString(200, QChar('W'))};
        for (const QString& t : texts) {
            RunRecord r = makeRun(t, at(Day7, 8, 0), "f--", RunRecord::End::Stopped);
            r.operatorName = t;
            r.steps[0].note = t;
            QVERIFY(record(store, r));
        }
        ResultsQuery q(store);
        for (const QString& t : texts) {
            QList<ResultRow> rows;
            QVERIFY(q.history(t, rows, e));
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows[0].serial, t);
            QCOMPARE(rows[0].operatorName, t);
            QCOMPARE(rows[0].failed.value(0).note, t);
            qint64 n = 0;
            QVERIFY(q.runCount({"", "", "", "", t, ""}, n, e));
            QCOMPARE(n, 1);
        }
    }

    // Two programs making one store and writing to it at once (the window and orve1ctl):
    // both succeed, nothing lost.
    void twoWritersAtOnce() {
        QTemporaryDir dir;
        QString e;
        QProcess a, b;
        a.start(QCoreApplication::applicationFilePath(), {"--write-runs", dir.path(), "line1"});
        b.start(QCoreApplication::applicationFilePath(), {"--write-runs", dir.path(), "line2"});
        for (QProcess* p : {&a, &b}) {
            QVERIFY(p->waitForFinished(60000));
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     p->readAllStandardError().constData());
        }
        ResultsStore store;
        QVERIFY(store.open(dir.path(), ResultsStore::Access::ReadOnly, e));
        ResultsQuery q(store);
        QList<ParetoRow> pareto;
        QVERIFY(q.pareto({}, pareto, e));
        QCOMPARE(pareto.value(0).count, 2 * WriterRuns);
        qint64 n = 0;
        QVERIFY(q.runCount({"", "", "", "line2", "", "FAIL"}, n, e));
        QCOMPARE(n, WriterRuns);
    }

    // A run whose program is gone is taken, once; one whose program lives is left alone.
    void interruptedRuns() {
        QTemporaryDir dir;
        QString e;
        RunRecord live = makeRun("L", at(Day8, 11, 0), "p--");
        RunRecord dead = makeRun("K", at(Day8, 11, 1), "pf-");
        dead.reportFolder = dir.path();
        dead.stationMode = true;
        dead.steps[1].defect = "mura";
        dead.steps[0].edid = {true, "serial text K, serial number 0", "aa", "bb", "cc"};
        QByteArray lockText;
        {
            ResultsStore a;
            QVERIFY(a.open(dir.path(), ResultsStore::Access::ReadWrite, e));
            QVERIFY(a.runStarted(dead, e) && a.stepJudged(dead, 0, e) && a.stepJudged(dead, 1, e));
            // Paused on step 3, Retry after 4 s, paused again: killed while paused.
            dead.interruptions = {{2, at(Day8, 11, 3), "TMIX: No Response !!", -1}};
            QVERIFY(a.runPaused(dead, e));
            dead.interruptions[0].pausedMs = 4000;
            dead.interruptions << RunRecord::Interruption{2, at(Day8, 11, 5), "PTIX: gone", -1};
            QVERIFY(a.runPaused(dead, e));
            lockText = readFile(dir.filePath(".results-" + dead.id + ".lock"));
            QVERIFY(!lockText.isEmpty());
        }  // closed without an end: its lock goes
        // The lock as a killed program leaves it: a process id that no longer runs.
        QProcess gone;
        gone.start(QCoreApplication::applicationFilePath(), {"-functions"});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QList<QByteArray> lines = lockText.split('\n');
        lines[0] = QByteArray::number(pid);
        writeFile(dir.filePath(".results-" + dead.id + ".lock"), lines.join('\n'));

        ResultsStore a;
        ResultsStore b;
        QVERIFY(a.open(dir.path(), ResultsStore::Access::ReadWrite, e));
        QVERIFY(b.open(dir.path(), ResultsStore::Access::ReadWrite, e));
        a.setStation("line3-b");
        b.setStation("line3-b");
        QVERIFY(a.runStarted(live, e) && a.stepJudged(live, 0, e));
        QList<RunRecord> taken = b.takeInterrupted(e);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        QCOMPARE(taken.size(), 1);
        const RunRecord& r = taken[0];
        QCOMPARE(r.id, dead.id);
        QCOMPARE(r.end, RunRecord::End::Interrupted);
        QCOMPARE(r.endStep, 2);
        QCOMPARE(r.verdict(), RunRecord::Verdict::Fail);
        QCOMPARE(r.plan.steps.size(), 3);
        QCOMPARE(r.steps[1].note, QString("note 2"));
        QCOMPARE(r.steps[1].defect, QString("mura"));
        QVERIFY(r.stationMode && r.steps[0].edid.done && !r.steps[1].edid.done);
        QCOMPARE(r.steps[0].edid.identity + r.steps[0].edid.goldenSha256 +
                     r.steps[0].edid.writtenSha256 + r.steps[0].edid.readBackSha256,
                 QString("serial text K, serial number 0aabbcc"));
        QCOMPARE(r.interruptions.size(), 2);
        QCOMPARE(QList<qint64>({r.interruptions[0].pausedMs, r.interruptions[1].pausedMs}),
                 QList<qint64>({4000, -1}));
        QVERIFY(r.interruptions[1].at == at(Day8, 11, 5) && r.interruptions[1].step == 2 &&
                r.interruptions[1].reason == "PTIX: gone");
        QCOMPARE(r.reportFolder, dir.path());
        QVERIFY(!QFile::exists(dir.filePath(".results-" + dead.id + ".lock")));
        const QString html = QString::fromUtf8(RunReport::html(r));
        QVERIFY(html.contains(
            "interrupted: the program or the computer stopped during step 3; 2 of 3 steps done"));
        QVERIFY(html.contains("<td>interrupted here</td>"));
        QVERIFY(html.contains("no: the run ended paused") && html.contains("<b>[mura]</b>") &&
                html.contains("Station mode") && html.contains("EDID written"));
        QVERIFY(b.takeInterrupted(e).isEmpty() && a.takeInterrupted(e).isEmpty());
        QVERIFY(b.reportWritten(r.id, "K_20261208-110100.html", e));
        ResultsQuery q(b);
        QList<ResultRow> rows;
        QVERIFY(q.history("K", rows, e));
        QCOMPARE(rows[0].report, QDir::toNativeSeparators(dir.filePath("K_20261208-110100.html")));
        QCOMPARE(rows[0].verdict, QString("FAIL"));
        QCOMPARE(rows[0].failed.value(0).defect, QString("mura"));
        qint64 n = 0;
        QVERIFY(q.runCount({"", "", "", "", "", "INTERRUPTED"}, n, e));
        QCOMPARE(n, 1);
        QVERIFY(a.runEnded(live, e));
        QVERIFY(!QFile::exists(dir.filePath(".results-" + live.id + ".lock")));
    }

    // A store of an older schema is brought forward; a newer one, another database and a file
    // that is no database are refused and left byte for byte as they were.
    void schemaVersions() {
        QTemporaryDir dir;
        QString e;
        auto raw = [&](const QString& path, const QStringList& statements) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
                db.setDatabaseName(path);
                QVERIFY(db.open());
                for (const QString& s : statements) QVERIFY2(QSqlQuery(db).exec(s), qPrintable(s));
                db.close();
            }
            QSqlDatabase::removeDatabase("raw");
        };
        const QString old = dir.filePath("old.sqlite");
        raw(old, {"CREATE TABLE schema_info (version INTEGER NOT NULL)",
                  "INSERT INTO schema_info VALUES (0)"});
        ResultsStore s;
        QVERIFY(!s.open(old, ResultsStore::Access::ReadOnly, e));
        QVERIFY(e.contains("older results store (schema 0)"));
        QVERIFY2(s.open(old, ResultsStore::Access::ReadWrite, e), qPrintable(e));
        QVERIFY(record(s, makeRun("A", at(Day7, 9, 0), "ppp")));
        s.close();
        QVERIFY(s.open(old, ResultsStore::Access::ReadOnly, e));
        s.close();

        // A version 2 store: upgraded with its run as it was; the new fields go in from then on.
        const QString two = dir.filePath("two.sqlite");
        QVERIFY(s.open(two, ResultsStore::Access::ReadWrite, e));
        QVERIFY(record(s, makeRun("B", at(Day7, 9, 0), "pf-", RunRecord::End::Stopped)));
        s.close();
        QVERIFY(samples::downgrade(two, 2));
        QVERIFY(!s.open(two, ResultsStore::Access::ReadOnly, e));
        QVERIFY2(s.open(two, ResultsStore::Access::ReadWrite, e), qPrintable(e));
        RunRecord again = makeRun("B", at(Day7, 10, 0), "f--", RunRecord::End::Stopped);
        again.steps[0].defect = "mura";
        QVERIFY(record(s, again));
        QList<ResultRow> rows;
        QVERIFY(ResultsQuery(s).history("B", rows, e));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(ResultsText::failed(rows[0]) + " | " + ResultsText::failed(rows[1]),
                 QString("step 1: [mura] note 1 | step 2: note 2"));
        s.close();

        const QString newer = dir.filePath("newer.sqlite");
        QVERIFY(s.open(newer, ResultsStore::Access::ReadWrite, e));
        s.close();
        raw(newer, {"UPDATE schema_info SET version = 4"});
        const QString other = dir.filePath("other.sqlite");
        raw(other, {"CREATE TABLE t (x INTEGER)"});
        const QString text = writeFile(dir.filePath("text.sqlite"), "started,ended\n");
        // Columns: file, part of the reason.
        const QList<QPair<QString, QString>> refused = {
            {newer, "written by a newer version of the program (results schema 4"},
            {other, "not a results store"},
            {text, "not an SQLite database"},
        };
        for (const auto& [path, reason] : refused) {
            const QByteArray before = readFile(path);
            for (auto access : {ResultsStore::Access::ReadWrite, ResultsStore::Access::ReadOnly}) {
                QVERIFY(!s.open(path, access, e));
                QVERIFY2(e.startsWith(QDir::toNativeSeparators(path)) && e.contains(reason),
                         qPrintable(e));
            }
            QCOMPARE(readFile(path), before);
            QVERIFY(!QFile::exists(path + "-journal"));
        }
    }

    // What cannot be written is said, naming the store and why; queries never make a file.
    void refusals() {
        QTemporaryDir dir;
        ResultsStore s;
        QString e;
        QVERIFY(!s.open(dir.filePath("none.sqlite"), ResultsStore::Access::ReadOnly, e));
        QVERIFY(e.contains("no such file") && !QFile::exists(dir.filePath("none.sqlite")));
        QVERIFY(!s.open(dir.filePath("gone/r.sqlite"), ResultsStore::Access::ReadWrite, e));
        QVERIFY(e.contains("r.sqlite: its folder does not exist"));
        QVERIFY(
            !s.open("postgresql://line:secret@server/results", ResultsStore::Access::ReadOnly, e));
        QVERIFY2(e.contains("a password does not go into the URL") && !e.contains("secret"),
                 qPrintable(e));

        const QString path = dir.filePath("ro.sqlite");
        QVERIFY(s.open(path, ResultsStore::Access::ReadWrite, e));
        s.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
        if (!QFileInfo(path).isWritable()) {  // an administrator may write any file
            QVERIFY(!s.open(path, ResultsStore::Access::ReadWrite, e));
            QVERIFY(e.contains("may not be written"));
        }
        QVERIFY(s.open(path, ResultsStore::Access::ReadOnly, e));
        QVERIFY(!s.runStarted(makeRun("A", at(Day7, 9, 0), "p--"), e));
        QVERIFY(e.contains("opened for reading only"));
        s.close();

#ifndef Q_OS_WIN  // Windows keeps a folder with an open file in it
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        QVERIFY(s.open(dir.filePath("sub"), ResultsStore::Access::ReadWrite, e));
        QVERIFY(QDir(dir.filePath("sub")).removeRecursively());
        QVERIFY(!s.runStarted(makeRun("A", at(Day7, 9, 0), "p--"), e));
        QVERIFY2(e.contains("results.sqlite: ") && e.contains("gone"), qPrintable(e));
#endif
    }

    // A server's URL: its parts, libpq's parameters quoted, what cannot stand in it refused.
    void locations() {
        // Columns: text, accepted, part of the connect options or of the refusal.
        const QList<std::tuple<QString, bool, QString>> rows = {
            {"reports/results.sqlite", true, ""},
            {"postgresql://line@db.example:6543/orve1?sslmode=prefer&application_name=a%20'b", true,
             "connect_timeout=5;sslmode='prefer';application_name='a \\'b'"},
            {"postgres://line@[::1]/orve1?connect_timeout=20", true, "connect_timeout='20'"},
            {"postgresql://line:s3cret@db/orve1", false, "a password does not go into the URL"},
            {"postgresql://line@db/orve1?password=s3cret", false, "a password does not go into"},
            {"postgresql://db/orve1", false, "postgresql://ROLE@HOST[:PORT]/DATABASE"},
            {"postgresql://line@db/orve1?host=other", false, "'host' goes into the URL itself"},
            {"postgresql://line@db/orve1?options=a%3Bb", false, "cannot be used"},
#ifdef Q_OS_WIN
            {"postgresql://line@db/orve1?sslmode=require", false, "has no TLS"},
#else
            {"postgresql://line@db/orve1?sslmode=verify-full", true, "sslmode='verify-full'"},
#endif
        };
        for (const auto& [text, ok, part] : rows) {
            ResultsLocation where;
            QString e;
            QCOMPARE(ResultsLocation::parse(text, where, e), ok);
            const QString said = ok ? where.connectOptions() : e;
            QVERIFY2(said.contains(part) && !said.contains("s3cret"),
                     qPrintable(text + " " + said));
        }
    }

    // The forwarder's thread on this platform (the Windows build under Wine too), where a
    // server is given (scripts/test-windows starts one; test_results_server covers it on Linux).
    void forwarderThreadHere() {
        const QString station = qEnvironmentVariable("ORVE1_PG_STATION_URL");
        if (station.isEmpty())
            QSKIP("no server given (ORVE1_PG_ADMIN_URL, ORVE1_PG_STATION_URL, PGPASSFILE)");
        QTemporaryDir dir;  // outlives the store: Windows removes no open file
        ResultsStore s;
        int before = 0;
        QString e;
        QVERIFY2(s.initServer(qEnvironmentVariable("ORVE1_PG_ADMIN_URL"), before, e),
                 qPrintable(e));
        QVERIFY(s.open(dir.path(), ResultsStore::Access::ReadWrite, e));
        RunRecord r = makeRun("W1", at(Day7, 9, 0), "ppp");
        r.reportFile = "W1.html";
        QVERIFY(record(s, r));
        ResultsForwarderThread t(dir.path(), station);
        t.start();
        // The station records on while the thread sends.
        r = makeRun("W2", at(Day7, 9, 5), "pf-", RunRecord::End::Stopped);
        r.reportFile = "W2.html";
        QVERIFY(record(s, r));
        t.recorded();
        QTRY_COMPARE_WITH_TIMEOUT(t.status().sentRuns, 2, 20000);
        QCOMPARE(t.status().sentence(), QString("Results: all on the server"));
    }

    // results.csv and production logs of earlier versions: once, whatever how often imported,
    // and a run recorded live is not added again.
    void importOfEarlierFiles() {
        QTemporaryDir dir;
        ResultsStore store;
        QString e;
        QVERIFY(store.open(dir.path(), ResultsStore::Access::ReadWrite, e));
        RunRecord live = makeRun("SN-1", at(Day7, 14, 15).addMSecs(300), "ppp");
        QVERIFY(record(store, live));
        RunRecord failed = makeRun("SN-2", at(Day7, 14, 20), "pf-", RunRecord::End::Stopped);
        failed.steps[1].note = "dead pixel, top | left";
        const QString csv = writeFile(dir.filePath("results.csv"),
                                      RunReport::csvHeader() + RunReport::csvLine(live, "a.html") +
                                          RunReport::csvLine(failed, "b.html") + "not,a,line\n");
        ProductionLog::Record unit{"2026-12-07T15:00:00+00:00",
                                   "line3-b",
                                   "SN-1",
                                   "1",
                                   "50",
                                   "2026",
                                   "golden.bin",
                                   "aa",
                                   "bb",
                                   false,
                                   "Compare",
                                   "byte 12 differs"};
        const QString log =
            writeFile(dir.filePath("units.csv"), ProductionLog::Header + ProductionLog::line(unit));
        const QString neither = writeFile(dir.filePath("other.csv"), "a,b,c\n1,2,3\n");

        ResultsImport::Outcome out;
        QVERIFY(!ResultsImport::run(store, {csv, neither}, out, e));
        QVERIFY(e.contains("other.csv: neither"));
        QVERIFY(ResultsImport::run(store, {csv, log}, out, e));
        QCOMPARE(out.added, 2);
        QCOMPARE(out.skipped, 1);
        QCOMPARE(out.notes.size(), 1);
        QVERIFY(out.notes[0].contains("1 line not read (line 4)"));
        QVERIFY(ResultsImport::run(store, {log, csv}, out, e));
        QCOMPARE(out.added, 0);
        QCOMPARE(out.skipped, 3);

        ResultsQuery q(store);
        QList<ResultRow> rows;
        QVERIFY(q.history("SN-2", rows, e));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].endText, QString("stopped by the operator during step 3"));
        QCOMPARE(rows[0].failed.value(0).note, QString("dead pixel, top | left"));
        QCOMPARE(rows[0].report, QDir::toNativeSeparators(dir.filePath("b.html")));
        QVERIFY(q.history("SN-1", rows, e));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].failure, QString("Compare: byte 12 differs"));
        QList<ParetoRow> pareto;
        QVERIFY(q.pareto({}, pareto, e));
        QCOMPARE(pareto.value(0).step, 2);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--write-runs") == 0)
        return writeRuns(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestResultsStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_results_store.moc"
