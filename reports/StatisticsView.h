#pragma once

#include "backup_export/PDFExporter.h"
#include "reports/StatisticsReport.h"
#include "widgets/PresentedSheet.h"

#include <functional>

class QLabel;
class QListView;
class QPushButton;

// The statistics sheet: one report (never recomputed) with its attention box, eight overview
// cards and a row per category, and three actions: save as JSON, save as PDF, close. The
// outcome of a save goes to onStatus; the sheet itself shows nothing of it and stays open.
// "Schließen", Escape and the window's close button call onDismiss: the presenter drops the
// report and closes the sheet. Main thread only.
class StatisticsView : public PresentedSheet {
    Q_OBJECT

public:
    using StatusCallback = std::function<void(const QString& status)>;

    StatisticsView(StatisticsReport report, StatusCallback onStatus, std::function<void()> onDismiss, QWidget* parent = nullptr);

    const StatisticsReport& report() const { return m_report; }

    // The save panels (start folder: the remembered export folder). A confirmed panel
    // remembers the chosen folder, then saves; a cancelled one does nothing.
    void openJSONSavePanel();
    void openPDFSavePanel();
    // "quillStead-Statistik-yyyy-MM-dd-HHmm.<extension>" from the report's creation time in
    // local time: every save from one sheet proposes the same name.
    QString defaultFileName(const QString& fileExtension) const;
    // Write the file atomically and report the outcome through onStatus; never throw.
    void saveJSON(const QString& path);
    void savePDF(const QString& path);

    // The statistics file: pretty-printed, keys sorted, UTF-8 with the letters themselves.
    static QByteArray jsonBytes(const StatisticsReport& report);
    static PDFExporter::Document pdfDocument(const StatisticsReport& report);

    // The attention box: "checkmark.seal" and "Alles vollständig" when nothing is open, else
    // "exclamationmark.circle" and "Noch zu erledigen".
    static QString attentionSymbol(const StatisticsReport& report);
    static QString attentionTitle(const StatisticsReport& report);

    // The number of card columns the overview shows at its current width.
    int overviewColumns() const;

    QPushButton* jsonButton() const { return m_jsonButton; }
    QPushButton* pdfButton() const { return m_pdfButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    // One row per category (CategoryListModel, painted by CategoryRowDelegate).
    QListView* categoryList() const { return m_categoryList; }

private:
    QWidget* makeHeader();
    QWidget* makeAttention();
    QWidget* makeOverview();
    QWidget* makeCategoryHeading();
    QWidget* makeCategoryList();
    QWidget* statCard(const QString& title, qint64 value, std::optional<double> share, const QString& systemImage,
                      const QColor& color);

    StatisticsReport m_report;
    StatusCallback m_onStatus;
    QWidget* m_overview = nullptr;
    QPushButton* m_jsonButton = nullptr;
    QPushButton* m_pdfButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QListView* m_categoryList = nullptr;
};
