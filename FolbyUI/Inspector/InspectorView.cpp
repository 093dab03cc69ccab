#include "FolbyUI/Inspector/InspectorView.h"

#include "FolbyUI/Inspector/FileInspector.h"
#include "FolbyUI/Inspector/MultiInspector.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/PaintBands.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace folby {

InspectorView::InspectorView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("inspector"));
    setAccessibleName(QStringLiteral("Inspector"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("inspectorEmpty"));
    auto *column = new QVBoxLayout(m_empty);
    column->setSpacing(10);
    column->addStretch(1);
    auto *mark = new SymbolGlyph(QStringLiteral("hand.point.up.left"), 28, Theme::textTertiary);
    mark->setMargin(2);
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto *prompt
        = new ThemedLabel(QStringLiteral("Select a file to see its details"), Theme::textSecondary);
    prompt->setObjectName(QStringLiteral("inspectorPrompt"));
    prompt->setFont(Theme::plainFont(12.5));
    prompt->setAlignment(Qt::AlignHCenter);
    prompt->setWordWrap(true);
    column->addWidget(prompt);
    column->addStretch(1);
    m_stack->addWidget(m_empty);

    // Built from the selection's summary: a large selection's records are not read.
    connect(&model, &AppModel::selectionSummaryChanged, this, &InspectorView::sync);
    connect(&model, &AppModel::filesChanged, this, &InspectorView::sync);
    connect(&model, &AppModel::fileItemsChanged, this, &InspectorView::sync);
    sync();
}

FileInspector *InspectorView::fileInspector() const { return m_single; }
MultiInspector *InspectorView::multiInspector() const { return m_multi; }

void InspectorView::sync()
{
    const SelectionSummary &summary = m_model.selectionSummary();
    const FileWindow &listed = m_model.files();
    // The records of the first rows selected (one for a single file, the stack's three
    // for several); a row not read yet is asked for and shown when it comes.
    FileList files;
    for (qsizetype row : summary.firstRows) {
        if (listed.record(row))
            files.append(listed.at(row));
        else
            m_model.needFile(row);
    }
    m_content = summary.count >= 2               ? Content::multiple
        : summary.count == 1 && !files.isEmpty() ? Content::single
                                                 : Content::empty;
    switch (m_content) {
    case Content::single: {
        // One inspector serves file after file: stepping through the list changes its
        // fields rather than building and laying out a new one each time.
        const FileItem &file = files.first();
        if (m_single) {
            m_single->setItem(file);
        } else {
            m_single = new FileInspector(m_model, file);
            m_stack->addWidget(m_single);
        }
        m_stack->setCurrentWidget(m_single);
        break;
    }
    case Content::multiple:
        if (!m_multi) {
            m_multi = new MultiInspector(m_model, {});
            m_stack->addWidget(m_multi);
        }
        m_multi->setSelection(summary.count, summary.size, files);
        m_stack->setCurrentWidget(m_multi);
        break;
    case Content::empty:
        m_stack->setCurrentWidget(m_empty);
        break;
    }
    // A file inspector that is no longer shown is let go, so the next selection of
    // its file starts afresh.
    if (m_content != Content::single && m_single) {
        m_single->deleteLater();
        m_single = nullptr;
    }
}

void InspectorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::color(Theme::background, this));
    fillInBands(p, QRectF(0, 0, 1, height()), Theme::color(Theme::hairline, this));
}

} // namespace folby
