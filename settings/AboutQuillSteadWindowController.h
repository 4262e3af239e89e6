#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Holds the About window while it is open: at most one exists. show() brings it to the front,
// making it first when it is closed; closing it clears the reference, so the next show()
// builds a fresh window (version and year read anew) centred on the screen. Main thread only.
class AboutQuillSteadWindowController : public QObject {
    Q_OBJECT

public:
    static AboutQuillSteadWindowController& shared();

    void show();

    // The open window, or null.
    QWidget* window() const { return m_window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AboutQuillSteadWindowController() = default;

    QPointer<QWidget> m_window;
};
