/*
 * Builds one .deb with cpack for the suite, then checks it from outside with command line tools
 * run through RunTool. SetUpTestSuite leaves either a package path in s_deb or a reason in
 * s_problem, and SetUp turns a reason into a failure before a test body runs. One test reads the
 * package's listing without unpacking it. The other unpacks it into its own temporary folder,
 * validates the files there and starts the program with a separate home, against a local replay
 * server.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "e2e_harness.h"
#include "tavrio_version.h"
#include "test_support.h"

// The Debian package made from this build: what it holds and declares, its desktop entry
// and metadata as the freedesktop checkers read them, and the installed program started
// from the unpacked package, which must keep its files in the user's data folder.
namespace {

using namespace tavrio::e2e;

// ExitCode stays -1 when the tool could not start, ran out of time or crashed, so a check for 0
// fails in all those cases.
struct TRun {
    int ExitCode = -1;
    QString Output;
};

// Blocks until the tool ends or the limit, ten minutes by default, has passed. An empty folder
// keeps the test's own working directory.
TRun RunTool(const QString &program, const QStringList &arguments, const QString &folder = {},
    int limitMs = 600000)
{
    QProcess process;
    // Error text lands in Output too, so a failed check can print it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    TRun run;
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        // Waits for the killed process to be gone before QProcess is destroyed.
        process.waitForFinished(5000);
        run.Output = QStringLiteral("did not finish: ") + program;
        return run;
    }
    // exitCode() means something only after a normal exit.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Output = QString::fromUtf8(process.readAll());
    return run;
}

// The desktop entry, the metainfo file and the icons all carry this stem in their file names.
const QString kAppId = QStringLiteral("jp.tavrio.Tavrio");

// The package is made once for the suite, from this build tree, into a folder of its own.
class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Collects the missing tools in one message instead of stopping at the first.
        for (const QString &tool : {QStringLiteral("cpack"), QStringLiteral("dpkg-deb"),
                 QStringLiteral("desktop-file-validate"), QStringLiteral("appstreamcli")})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                s_problem += tool + QStringLiteral(" not found; scripts/deps installs it. ");
        // s_work is still null here, which the delete in TearDownTestSuite accepts.
        if (!s_problem.isEmpty())
            return;
        s_work = new QTemporaryDir;
        // cpack reads its configuration from the working directory, hence the build tree; -B sends
        // the package to the temporary folder.
        const TRun cpack = RunTool(QStringLiteral("cpack"),
            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), s_work->path()},
            BinaryPath({}));
        const QStringList debs = QDir(s_work->path()).entryList({QStringLiteral("*.deb")});
        // Exactly one package is required, because s_deb can name only one; a second .deb is a
        // failure even when cpack returns 0.
        if (cpack.ExitCode != 0 || debs.size() != 1)
            s_problem = QStringLiteral("cpack failed: ") + cpack.Output;
        else
            s_deb = s_work->filePath(debs.first());
    }
    static void TearDownTestSuite()
    {
        // Deleting the object also removes the folder with the package in it.
        delete s_work;
        s_work = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_problem.isEmpty()) << s_problem.toStdString(); }

    static inline QTemporaryDir *s_work = nullptr;
    static inline QString s_deb;
    static inline QString s_problem;
    QTemporaryDir m_work;
    // Refers to the static, which is filled before the first fixture object is made.
    const QString &m_deb = s_deb;
};

} // namespace

TEST_F(Package, DeclaresItsVersionDependenciesAndFiles)
{
    const TRun info = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--info"), m_deb});
    ASSERT_EQ(info.ExitCode, 0) << info.Output.toStdString();
    // dpkg-deb indents each control field by one space, and MultilineOption lets ^ and $ match at
    // every line: " Section: science" gives "science". An absent field gives an empty string. The
    // name goes into the pattern unescaped, so it must hold no special characters.
    const auto field = [&](const QString &name) {
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("^ ") + name + QStringLiteral(": (.*)$"),
                QRegularExpression::MultilineOption)
                  .match(info.Output);
        return m.hasMatch() ? m.captured(1).trimmed() : QString();
    };
    EXPECT_EQ(field(QStringLiteral("Package")), QStringLiteral("tavrio"));
    EXPECT_EQ(field(QStringLiteral("Version")), QStringLiteral(TAVRIO_VERSION_TEXT));
    EXPECT_FALSE(field(QStringLiteral("Architecture")).isEmpty());
    EXPECT_FALSE(field(QStringLiteral("Maintainer")).isEmpty());
    EXPECT_EQ(field(QStringLiteral("Section")), QStringLiteral("science"));
    // The names below are matched as substrings, so "libcurl4" also accepts a suffixed
    // "libcurl4t64".
    const QString depends = field(QStringLiteral("Depends"));
    // What the program links (found by dpkg-shlibdeps) and what it only loads.
    for (const char *package : {"libqt6core6", "libqt6widgets6", "libqt6network6", "libcurl4",
             "libgif7", "libqt6webenginewidgets6", "qt6-qpa-plugins", "fonts-noto-cjk",
             "fonts-material-design-icons-iconfont"})
        EXPECT_TRUE(depends.contains(QLatin1String(package)))
            << package << " missing from: " << depends.toStdString();

    const TRun contents = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), m_deb});
    ASSERT_EQ(contents.ExitCode, 0) << contents.Output.toStdString();
    QStringList expected{QStringLiteral("./usr/bin/tavrio"),
        QStringLiteral("./usr/share/applications/") + kAppId + QStringLiteral(".desktop"),
        QStringLiteral("./usr/share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml"),
        QStringLiteral("./usr/share/icons/hicolor/scalable/apps/") + kAppId
            + QStringLiteral(".svg")};
    // Both %1 marks take the size: 16 gives hicolor/16x16/apps/.
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512})
        expected << QStringLiteral("./usr/share/icons/hicolor/%1x%1/apps/").arg(size) + kAppId
                + QStringLiteral(".png");
    // The space before and the newline after pin the whole path, so a longer name or a symbolic
    // link, listed with its target, does not match.
    for (const QString &file : expected)
        EXPECT_TRUE(contents.Output.contains(u' ' + file + u'\n')) << file.toStdString();
    // The map's web view plugin, in the program's own folder under the library folder.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"( \./usr/lib/([^/\n]+/)?tavrio/tavrio-mapview\.so\n)"))
                    .match(contents.Output)
                    .hasMatch())
        << contents.Output.toStdString();
}

TEST_F(Package, InstalledProgramPassesTheCheckersAndRunsFromTheUsersFolder)
{
    const QString root = m_work.filePath(QStringLiteral("root"));
    // -x only extracts the files: nothing is installed, no maintainer script runs and no root
    // rights are needed.
    const TRun unpack = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, root});
    ASSERT_EQ(unpack.ExitCode, 0) << unpack.Output.toStdString();

    const TRun desktop = RunTool(QStringLiteral("desktop-file-validate"),
        {root + QStringLiteral("/usr/share/applications/") + kAppId + QStringLiteral(".desktop")});
    EXPECT_EQ(desktop.ExitCode, 0) << desktop.Output.toStdString();
    // The validator can print warnings and still return 0, so its output must be empty as well.
    EXPECT_TRUE(desktop.Output.trimmed().isEmpty()) << desktop.Output.toStdString();
    // --no-net keeps the result independent of the network.
    const TRun appstream = RunTool(QStringLiteral("appstreamcli"),
        {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"),
            root + QStringLiteral("/usr/share/metainfo/") + kAppId
                + QStringLiteral(".metainfo.xml")});
    // The relative folder is resolved from usr/bin, and cleanPath folds any ".." steps out of the
    // path.
    EXPECT_EQ(appstream.ExitCode, 0) << appstream.Output.toStdString();
    // The map's web view plugin lies where the installed program looks for it.
    const QString plugin = QDir::cleanPath(root + QStringLiteral("/usr/bin/")
        + QStringLiteral(TAVRIO_PLUGIN_RELATIVE_DIR) + QStringLiteral("/tavrio-mapview.so"));
    EXPECT_TRUE(QFile::exists(plugin)) << plugin.toStdString();

    // The installed program against the replay server, with a home of its own. The
    // scenario's warning starts a few seconds in; its log proves frames were shown.
    TFeedReplay replay;
    QString error;
    ASSERT_TRUE(
        replay.Start(SourcePath(QStringLiteral("tools/feed-replay/scenario")), 50, error))
        << error.toStdString();
    const QString home = m_work.filePath(QStringLiteral("home"));
    const QString data = home + QStringLiteral("/.local/share/Tavrio");
    // The folder and its settings file must exist before the program starts, since the file points
    // it at the replay server.
    ASSERT_TRUE(QDir().mkpath(data));
    tavrio::test::WriteFile(data + QStringLiteral("/Tavrio.ini"),
        tavrio::test::LoopbackIni(
            QStringLiteral("[NetAccess]\r\nYahooURL=%1\r\n[EEW]\r\nAddToLog=1\r\n")
                .arg(replay.FeedUrl())));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    // A value inherited from the user's session would take the place of the defaults under HOME
    // and lead the program away from the test's folder.
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Read only by a build with LeakSanitizer; others ignore it.
    env.insert(QStringLiteral("LSAN_OPTIONS"),
        QStringLiteral("suppressions=") + SourcePath(QStringLiteral("tests/e2e/lsan_x11.supp")));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(root + QStringLiteral("/usr/bin/tavrio"), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    // Also ends when the program exits, so a crash does not cost the full two minutes. That makes
    // `warned` true without a log as well, which is why the log is looked for again below.
    const bool warned = WaitFor(
        [&] {
            return !QDir(data + QStringLiteral("/EEW_Log"))
                        .entryList({QStringLiteral("Debug_EEW_*.log")})
                        .isEmpty()
                || program.state() == QProcess::NotRunning;
        },
        120000);
    // Sends SIGTERM; the exit code and the closing log line are read only after the process has
    // ended.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_TRUE(warned);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QDir(data + QStringLiteral("/EEW_Log"))
                     .entryList({QStringLiteral("Debug_EEW_*.log")})
                     .isEmpty())
        << "no frame with the scenario's warning was shown";
    EXPECT_TRUE(tavrio::test::ReadFile(data + QStringLiteral("/TavrioInfo.log"))
                    .contains("-Tavrio end\r\n"));
    // Nothing of the user's went into the installed tree.
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/usr/bin/Tavrio.ini")));
    EXPECT_FALSE(QDir(root + QStringLiteral("/usr/bin/EEW_Log")).exists());
}
