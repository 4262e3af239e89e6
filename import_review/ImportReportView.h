#pragma once

#include "app/ReportDateFormatter.h"
#include "import/ImportReport.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDialog>

#include <optional>

class QAbstractButton;
class QLabel;
class QLayout;
class QListView;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The rows of the report window's file list: one per item, in stored order.
class ImportReportItemModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { FileNameRole = Qt::UserRole + 1, StatusTextRole, StatusRole, DetailRole };

    explicit ImportReportItemModel(const QList<ImportReport::Item>& items, QObject* parent = nullptr)
        : QAbstractListModel(parent)
        , m_items(items)
    {
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The status word as shown: "Übernommen", "Übersprungen", "Fehlgeschlagen" (looked up).
    static QString statusText(ImportReport::Item::Status status);

private:
    const QList<ImportReport::Item>& m_items;
};

// Shows the stored report of the last import: when it ran, how it ended, the counts, the
// safety backup, the failure log and one line per file. It changes nothing.
class ImportReportView : public QDialog {
    Q_OBJECT

public:
    explicit ImportReportView(ImportReport report, QWidget* parent = nullptr);

    const ImportReport& report() const { return m_report; }

    int importedCount() const;
    int skippedCount() const;
    int failedCount() const;
    // "Import abgeschlossen", or "Import mit Hinweisen abgeschlossen" when a file failed.
    QString successText() const;

    // The trimmed text of the summary after the first start marker up to the next end marker
    // (or the end); nothing when the marker is missing or nothing remains.
    std::optional<QString> value(const QString& after, const QString& endingAt) const;
    // The safety backup's name without extension and the failure log's path: from the
    // report's own fields, else from the summary (written under either interface language).
    std::optional<QString> backupName() const;
    std::optional<QString> logPath() const;

    // Widgets a person reads.
    QLabel* titleLabel() const { return m_title; }
    QLabel* dateLabel() const { return m_date; }
    QLabel* successLabel() const { return m_success; }
    QLabel* checkedCountLabel() const { return m_checked; }
    QLabel* symbolLabel() const { return m_symbol; }
    QLabel* backupLabel() const { return m_backup; }
    QLabel* logLabel() const { return m_log; }
    QLabel* summaryLabel() const { return m_summary; }
    QAbstractButton* detailsToggle() const { return m_detailsToggle; }
    QWidget* detailsContent() const { return m_details; }
    QListView* itemList() const { return m_list; }
    QPushButton* closeButton() const { return m_close; }
    // The value label of a count card, by its German title.
    QLabel* metricValueLabel(const QString& germanTitle) const;
    bool showsTechnicalDetails() const { return m_showsTechnicalDetails; }

private:
    QLayout* buildHeader();
    QWidget* buildSummaryCard();
    QLayout* buildOutcome();
    QLayout* buildMetrics();
    QWidget* buildBackupLine();
    void buildTechnicalDetails(QVBoxLayout* cardLayout);
    QWidget* buildItemList();
    QWidget* metricCard(const QString& title, int value, const QColor& color);

    ImportReport m_report;
    bool m_showsTechnicalDetails = false;
    ReportDateFormatter m_dateFormatter{true};
    QLabel* m_title = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_symbol = nullptr;
    QLabel* m_success = nullptr;
    QLabel* m_checked = nullptr;
    QLabel* m_backup = nullptr;
    QLabel* m_log = nullptr;
    QLabel* m_summary = nullptr;
    QAbstractButton* m_detailsToggle = nullptr;
    QWidget* m_details = nullptr;
    QListView* m_list = nullptr;
    QPushButton* m_close = nullptr;
    QHash<QString, QLabel*> m_metricValues;
};
