#include "app/QuillSteadApp.h"

#include "app/AppPreferences.h"
#include "app/L10n.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace QuillSteadApp {

void installQtTranslations()
{
    const QString language = L10n::activeLanguage() == L10n::Language::English ? QStringLiteral("en")
                                                                               : QStringLiteral("de");
    auto* translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_") + language,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

int run(int argc, char* argv[], const MainWindowFactory& makeMainWindow)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("quillStead"));
    QCoreApplication::setApplicationName(QStringLiteral("quillStead"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("quillStead"));

    L10n::chooseStartupLanguage();
    AppPreferences::applyAppLanguage(AppPreferences::appLanguage());
    installQtTranslations();

    QWidget* window = makeMainWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return app.exec();
}

} // namespace QuillSteadApp
