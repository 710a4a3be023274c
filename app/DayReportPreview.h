#pragma once
// The day report before it is printed: its pages drawn one at a time, each on a thread of its
// own with a connection of its own, as the operator turns to them, so that the window never
// waits for a report however many records it holds. "Print…" and "Save PDF…" close it with the
// operator's choice; the archive window then prints or writes the whole report as a job.

#include "ArchiveStore.h"

#include <QDialog>
#include <QImage>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QThread;

class DayReportPreview : public QDialog
{
    Q_OBJECT

public:
    enum class Choice
    {
        None,
        Print,
        SavePdf
    };

    // `archiveName`: a desk's archive file or the central archive, as makeArchiveStore() takes
    // it; `desk`: the desk the records are this desk's as.
    DayReportPreview(QString archiveName, QString desk, ostra::ArchiveFilter filter,
                     QWidget *parent = nullptr);
    // Waits for a page still being drawn, unless letGoOfDrawing() took it.
    ~DayReportPreview() override;
    // Once closed: the thread of a page still being drawn (a centre that does not answer holds
    // it for its time-out), which answers nobody now, for the caller to wait for when it must;
    // none when no page is being drawn.
    std::unique_ptr<QThread> letGoOfDrawing();

    Choice choice() const { return m_choice; }
    // The page shown (0 until the first is drawn) and how many the report has.
    qint64 shownPage() const { return m_shown; }
    qint64 pages() const { return m_pages; }
    // Turns to `page` (from 1): drawn, then shown.
    void showPage(qint64 page);

    QLabel *pageLabel = nullptr;
    QLabel *pageView = nullptr;
    QPushButton *previousButton = nullptr;
    QPushButton *nextButton = nullptr;
    QPushButton *printButton = nullptr;
    QPushButton *savePdfButton = nullptr;

private:
    void drawWanted();
    void drawn(qint64 page, qint64 pages, const QImage &image, const QString &problem);
    void choose(Choice choice);

    QString m_archiveName;
    QString m_desk;
    ostra::ArchiveFilter m_filter;
    QScrollArea *m_scroll = nullptr;
    std::unique_ptr<QThread> m_drawing; // at most one page is drawn at a time
    // Whether this dialog still takes the page being drawn; shared with the drawing thread, which
    // a closed dialog lets finish by itself.
    struct Listening;
    std::shared_ptr<Listening> m_listening;
    bool m_busy = false; // from a page's start until its answer is in
    qint64 m_wanted = 1;
    qint64 m_shown = 0;
    qint64 m_pages = 0;
    Choice m_choice = Choice::None;
};
