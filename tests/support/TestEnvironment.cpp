// Runs before main() in every test program: HOME and the XDG data, config and cache folders
// point into a fresh temporary folder that is removed at exit, so that tests never touch the
// user's settings or archive and test programs can run in parallel. The locale is pinned to
// C.UTF-8 (Qt reads LC_ALL, LC_* and LANG for the system locale), so dates, numbers and the
// collation order come out the same whatever language the machine running the tests has.
// Offscreen, the screen is one of a common desktop size (1920 x 1080) rather than the
// platform's 800 x 600, so that windows open at the size they have on a real desktop.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

class TestEnvironment {
public:
    TestEnvironment()
        : m_root(QDir::tempPath() + QStringLiteral("/quillStead-test-XXXXXX"))
    {
        if (!m_root.isValid()) {
            std::fprintf(stderr, "Cannot create the test home folder: %s\n", qPrintable(m_root.errorString()));
            std::abort();
        }
        set("HOME", QString());
        set("XDG_DATA_HOME", QStringLiteral("data"));
        set("XDG_CONFIG_HOME", QStringLiteral("config"));
        set("XDG_CACHE_HOME", QStringLiteral("cache"));
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LC_TIME", "LC_NUMERIC", "LC_COLLATE", "LANG"})
            qputenv(variable, "C.UTF-8");
        qunsetenv("LANGUAGE");
        if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
            useDesktopSizedScreen();
    }

private:
    void useDesktopSizedScreen()
    {
        QFile config(m_root.filePath(QStringLiteral("screens.json")));
        if (!config.open(QIODevice::WriteOnly)
            || config.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080}]})") < 0
            || !config.flush())
            return;
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    }

    void set(const char* variable, const QString& subfolder)
    {
        const QString path = subfolder.isEmpty() ? m_root.path() : m_root.filePath(subfolder);
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    }

    QTemporaryDir m_root;
};

const TestEnvironment testEnvironment;

} // namespace
