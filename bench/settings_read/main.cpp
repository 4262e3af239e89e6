// A settings read as the interface makes one for each text it shows (the interface language):
// through the user defaults, and, as the peer, through a settings object opened for the read
// (the same file, the same key). Also the language lookup of a text. Each figure is the
// median over the runs (default 5) of the time per read over 100,000 reads, in microseconds;
// the load average is printed before and after.
//
// Run: bench_settings_read [runs]
#include "BenchSupport.h"

#include "app/L10n.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstdio>

int main(int argc, char** argv)
{
    BenchSupport::Application<QCoreApplication> app(argc, argv);
    const int runs = BenchSupport::argument(argc, argv, 1, 5, 3);
    constexpr int reads = 100000;
    const QString key = QStringLiteral("appLanguage");
    UserDefaults::setValue(key, QStringLiteral("english"));
    for (int i = 0; i < 40; ++i)
        UserDefaults::setValue(QStringLiteral("other%1").arg(i), i); // a settings file of some size

    BenchSupport::printLoad("before");
    std::vector<double> kept, opened, lookup;
    qsizetype sink = 0;
    for (int run = 0; run < runs; ++run) {
        kept.push_back(BenchSupport::seconds([&] {
            for (int i = 0; i < reads; ++i)
                sink += UserDefaults::value(key).toString().size();
        }));
        opened.push_back(BenchSupport::seconds([&] {
            for (int i = 0; i < reads; ++i) {
                const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quillStead"),
                                         QStringLiteral("quillStead"));
                sink += settings.value(key).toString().size();
            }
        }));
        lookup.push_back(BenchSupport::seconds([&] {
            for (int i = 0; i < reads; ++i)
                sink += L10n::localized(QStringLiteral("Gedichte")).size();
        }));
    }
    const auto perRead = [](const std::vector<double>& times) { return BenchSupport::median(times) / reads * 1e6; };
    std::printf("user defaults read:            %8.3f us\n", perRead(kept));
    std::printf("settings opened for each read: %8.3f us\n", perRead(opened));
    std::printf("text looked up in the language: %7.3f us\n", perRead(lookup));
    std::printf("load after: %s   (%lld)\n", qPrintable(BenchSupport::loadAverage()), static_cast<long long>(sink % 7));
    return 0;
}
