#pragma once

#include <QDialog>

#include <functional>

// A sheet whose presenter decides when it goes: Escape (reject()), the sheet's own close buttons
// and the window's close button only call `onDismiss`; the presenter then drops the sheet.
class PresentedSheet : public QDialog {
    Q_OBJECT

public:
    explicit PresentedSheet(std::function<void()> onDismiss, QWidget* parent = nullptr);

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> m_onDismiss;
};
