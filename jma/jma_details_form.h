#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <QImage>
#include <QWidget>

#include "common/records.h"
#include "jma/jma_details_content.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;

namespace tavrio {

class TJmaDetailsLoader;
class TJmaMapImage;

// The details page of one JMA report: title, summary grid, caption, map with the
// overlay box, and the intensity tree or the report's text. The content arrives ready
// from the loader's worker; this page only puts it in place. UI thread.
class TJmaDetailsForm final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TJmaDetailsForm)

public:
    using TBaseMapSource = std::function<std::pair<QImage, QImage>(TReportType type)>;

    // `baseMaps` gives the intensity and world base maps, drawing them on first use.
    explicit TJmaDetailsForm(TBaseMapSource baseMaps, QWidget *parent = nullptr);
    ~TJmaDetailsForm() override;

    // Opens a report: fetch and build on a worker, then show. False without a record or
    // while another report is being opened.
    bool SetDetails(TJmaRec *rec);
    bool Busy() const;
    void InitNow();
    void ClearDetails();
    void ShowDetails(const TJmaDetailsContent &content);

    QToolButton *BackButton = nullptr; // tag 9; the window connects it
    QLabel *Label3 = nullptr; // title
    QLabel *TrainingLabel = nullptr; // "［訓練］"
    QTableWidget *StringGrid1 = nullptr;
    QLabel *Label5 = nullptr; // caption
    TJmaMapImage *Image1 = nullptr;
    QStackedWidget *Pages = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

Q_SIGNALS:
    // The content is in place: the window shows this page.
    void detailsShown();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize MapImageSize() const;

    std::unique_ptr<TJmaDetailsLoader> m_loader;
    bool FInited = false;
};

} // namespace tavrio
