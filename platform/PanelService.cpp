/*
 * Implements PanelService with Qt widgets. File panels are QFileDialogs opened without blocking:
 * each deletes itself when closed and reports the chosen path to its completion once it has
 * finished. Alerts and prompts run modally with exec() and return the index of the pressed button.
 * buttonTitles(), cancelIndex() and defaultIndex() work on the same title list, so every index
 * they return is valid for the buttons built from it. One process-wide service lives in
 * instance(); shared() hands it out and setShared() replaces it.
 */
#include "platform/PanelService.h"

#include "platform/ScreenFit.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class WidgetPanelService final : public PanelService {
public:
    void runOpenPanel(QWidget* parent, const OpenPanel& panel, PathCompletion completion) override
    {
        auto* dialog = new QFileDialog(parent, panel.title, panel.directory);
        // The dialog owns itself: it is opened with open() rather than exec(), so nothing else
        // deletes it.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        if (panel.chooseDirectories) {
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly, true);
        } else {
            dialog->setFileMode(QFileDialog::ExistingFile);
            if (!panel.nameFilters.isEmpty())
                dialog->setNameFilters(panel.nameFilters);
        }
        if (!panel.message.isEmpty()) {
            // The message can only be added to Qt's own widget dialog, which has a layout. When
            // that layout is not a QGridLayout, the message is left out.
            dialog->setOption(QFileDialog::DontUseNativeDialog, true);
            if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
                auto* message = new QLabel(panel.message, dialog);
                message->setWordWrap(true);
                // Goes in a new row below everything else, spanning every column.
                grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
            }
        }
        connect(dialog, completion);
        openOnScreen(dialog);
    }

    void runSavePanel(QWidget* parent, const SavePanel& panel, PathCompletion completion) override
    {
        auto* dialog = new QFileDialog(parent, panel.title, panel.directory);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!panel.nameFilters.isEmpty())
            dialog->setNameFilters(panel.nameFilters);
        if (!panel.defaultSuffix.isEmpty())
            dialog->setDefaultSuffix(panel.defaultSuffix);
        if (!panel.fileName.isEmpty())
            dialog->selectFile(panel.fileName);
        connect(dialog, completion);
        openOnScreen(dialog);
    }

    AlertResult runAlert(QWidget* parent, const Alert& alert) override
    {
        if (alert.hasTextField)
            return runPrompt(parent, alert);
        QMessageBox box(parent);
        // Every text is shown as written: titles and reasons come from files and documents,
        // and markup in them must neither format the alert nor hide its words.
        box.setTextFormat(Qt::PlainText);
        box.setText(alert.message);
        box.setInformativeText(alert.informativeText);
        // The informative label is found by Qt's object name; when it is not found, the label
        // keeps its default format.
        if (auto* info = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            info->setTextFormat(Qt::PlainText);
        switch (alert.style) {
        case AlertStyle::informational:
            box.setIcon(QMessageBox::Information);
            break;
        case AlertStyle::warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case AlertStyle::critical:
            box.setIcon(QMessageBox::Critical);
            break;
        }
        const QStringList titles = buttonTitles(alert);
        QList<QPushButton*> buttons;
        for (int i = 0; i < titles.size(); ++i) {
            // Buttons are added in title order, so their positions in buttons match the indexes
            // that callers pass and receive.
            const QMessageBox::ButtonRole role =
                i == alert.destructiveButton ? QMessageBox::DestructiveRole : QMessageBox::ActionRole;
            buttons.append(box.addButton(titles[i], role));
        }
        // titles is never empty, because buttonTitles() supplies "OK", and both helpers return
        // indexes inside it, so these lookups stay in range.
        box.setDefaultButton(buttons[defaultIndex(alert, titles)]);
        box.setEscapeButton(buttons[cancelIndex(alert, titles)]);
        bool dismissed = false;
        if (alert.shown) {
            // The zero-delay timer fires only once exec() has started its event loop and the box
            // is up. Capturing by reference works because exec() below keeps this frame alive
            // while the box is open. dismissed makes the result -1 whatever clickedButton()
            // reports.
            QTimer::singleShot(0, &box, [&box, &alert, &dismissed] {
                alert.shown([&box, &dismissed] {
                    dismissed = true;
                    box.done(-1);
                });
            });
        }
        box.exec();
        if (dismissed)
            return AlertResult{-1, QString()};
        // indexOf() gives -1 when no button was clicked.
        return AlertResult{int(buttons.indexOf(static_cast<QPushButton*>(box.clickedButton()))), QString()};
    }

private:
    static QStringList buttonTitles(const Alert& alert)
    {
        return alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    }

    static int cancelIndex(const Alert& alert, const QStringList& titles)
    {
        if (alert.cancelButton >= 0 && alert.cancelButton < titles.size())
            return alert.cancelButton;
        // Examples: three titles and cancelButton -1 give 2; one title gives 0; cancelButton 5
        // with two titles falls back to 1.
        return titles.size() > 1 ? int(titles.size()) - 1 : 0;
    }

    // The button that Return presses: the first, except in a question with a destructive
    // answer, where it is the cancel button, so that Return never destroys anything.
    static int defaultIndex(const Alert& alert, const QStringList& titles)
    {
        if (alert.destructiveButton >= 0 && alert.destructiveButton < titles.size())
            return cancelIndex(alert, titles);
        return 0;
    }

    // An alert with a text field: message, explanation, the field, then the buttons.
    static AlertResult runPrompt(QWidget* parent, const Alert& alert)
    {
        QDialog dialog(parent);
        auto* layout = new QVBoxLayout(&dialog);
        auto* message = new QLabel(&dialog);
        message->setTextFormat(Qt::PlainText);
        message->setText(alert.message);
        QFont bold = message->font();
        bold.setBold(true);
        message->setFont(bold);
        layout->addWidget(message);
        if (!alert.informativeText.isEmpty()) {
            auto* info = new QLabel(&dialog);
            info->setTextFormat(Qt::PlainText);
            info->setText(alert.informativeText);
            info->setWordWrap(true);
            layout->addWidget(info);
        }
        auto* field = new QLineEdit(&dialog);
        field->setPlaceholderText(alert.textFieldPlaceholder);
        field->setFixedSize(alert.textFieldSize);
        layout->addWidget(field);
        auto* box = new QDialogButtonBox(&dialog);
        const QStringList titles = buttonTitles(alert);
        const int cancel = cancelIndex(alert, titles);
        const int defaultButton = defaultIndex(alert, titles);
        // Stays -1 when the dialog closes without a click.
        int pressed = -1;
        for (int i = 0; i < titles.size(); ++i) {
            QPushButton* button = box->addButton(titles[i], QDialogButtonBox::ActionRole);
            if (i == defaultButton)
                button->setDefault(true);
            // i is captured by value, so each button records its own index. Only pressed is
            // returned, so reject() versus accept() does not change the result.
            QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &pressed, i, cancel] {
                pressed = i;
                if (i == cancel)
                    dialog.reject();
                else
                    dialog.accept();
            });
        }
        layout->addWidget(box);
        dialog.exec();
        if (pressed < 0)
            pressed = cancel; // Escape or closing the window
        // The field's text is returned even when the answer is the cancel button.
        return AlertResult{pressed, field->text()};
    }

    // Like every window, a panel fits the free area of its screen, frame included; its lists
    // take what a low screen leaves.
    static void openOnScreen(QFileDialog* dialog)
    {
        // The minimum size hint is read before open() and handed to ScreenFit together with the
        // dialog.
        ScreenFit::keep(dialog, dialog->minimumSizeHint());
        dialog->open();
    }

    // The panel answers once it has left the screen (the dialog announces the chosen file
    // before it closes): what the caller does next, a question or a sheet, never stands
    // beside a panel that is answered already.
    static void connect(QFileDialog* dialog, PathCompletion completion)
    {
        // The shared slot lets both handlers see the same value. fileSelected arrives before
        // finished, so finished reads the path. A cancel never sets the slot, so the completion
        // receives nullopt. Both connections use the dialog as context and end with it.
        auto chosen = std::make_shared<std::optional<QString>>();
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString& path) { *chosen = path; });
        QObject::connect(dialog, &QFileDialog::finished, dialog, [completion, chosen](int) { completion(*chosen); });
    }
};

std::unique_ptr<PanelService>& instance()
{
    // Created on first use, so the widget service exists before any window asks for it.
    static std::unique_ptr<PanelService> service = std::make_unique<WidgetPanelService>();
    return service;
}

} // namespace

PanelService& PanelService::shared()
{
    return *instance();
}

void PanelService::setShared(std::unique_ptr<PanelService> service)
{
    // A null argument restores the widget implementation. The previous service is destroyed here,
    // so a reference obtained earlier from shared() must not be used afterwards.
    instance() = service ? std::move(service) : std::make_unique<WidgetPanelService>();
}
