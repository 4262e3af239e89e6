#pragma once

#include "backup_export/BackupExporter.h"
#include "widgets/PresentedSheet.h"

#include <QColor>
#include <QLocale>

#include <functional>

class QPushButton;
class QLabel;

// The restore sheet: what a backup file holds compared with the archive, and the choice of
// what to do with it. It changes nothing itself: every button calls one callback, and the
// window that presents it runs the restore and closes it by dropping the preview (a close
// or Escape from the user calls onCancel and leaves the sheet open until then). Return
// presses no button. While the window writes the safety backup of a chosen restore the sheet
// waits: it says so above its buttons, the restore buttons are off, and Escape, "Schließen"
// and "Abbrechen" still take the restore back through onCancel.
class BackupRestoreView : public PresentedSheet {
    Q_OBJECT

public:
    BackupRestoreView(BackupExporter::Preview preview, std::function<void()> onCancel, std::function<void()> onRestoreMissing,
                      std::function<void()> onRestoreMissingAndUpdate, QWidget* parent = nullptr);

    const BackupExporter::Preview& preview() const { return m_preview; }

    // Shows or ends the waiting of a chosen restore, with what it waits for (none given: its
    // safety backup, "Sicherheitsbackup wird erstellt…").
    void setWaiting(bool waiting, const QString& waitingFor = QString());
    bool isWaiting() const;
    // The line shown while waiting.
    QLabel* waitingLabel() const { return m_waitingLabel; }
    // A line above the comparison that tells why it is shown again (hidden while empty).
    void setNotice(const QString& notice);
    QLabel* noticeLabel() const { return m_noticeLabel; }

    // The derived texts (looked up).
    static QString primaryButtonTitle(const BackupExporter::Preview& preview);
    static QString restoreStatusTitle(const BackupExporter::Preview& preview);
    static QString restoreStatusText(const BackupExporter::Preview& preview);
    // "exclamationmark.triangle.fill" when the backup is older than local data, else
    // "externaldrive.badge.checkmark".
    static QString statusSymbol(const BackupExporter::Preview& preview);

    // The export time as the sheet shows it: the current locale, medium date, short time.
    QString formattedExportDate() const;

    QPushButton* closeButton() const { return m_closeButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* restoreMissingButton() const { return m_restoreMissingButton; }
    QPushButton* primaryButton() const { return m_primaryButton; }

private:
    QWidget* makeHeader();
    QWidget* makeStatusPanel();
    QWidget* makeCards();
    QWidget* makeComparisonPanel();
    QWidget* metricCard(const QString& title, qint64 value, const QString& detail, const QColor& color);
    QWidget* comparisonRow(const QString& title, int value, const QString& systemImage);
    QWidget* safetyNote();

    BackupExporter::Preview m_preview;
    std::function<void()> m_onRestoreMissing;
    std::function<void()> m_onRestoreMissingAndUpdate;
    QLocale m_dateFormatter;

    QPushButton* m_closeButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_restoreMissingButton = nullptr;
    QPushButton* m_primaryButton = nullptr;
    QLabel* m_waitingLabel = nullptr;
    QLabel* m_noticeLabel = nullptr;
};
