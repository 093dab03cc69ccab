/*
 * Builds the sidebar column and keeps its rows in step with the model. A change signal queues one
 * refresh, which takes a snapshot of the model, has SidebarBuilder turn it into section specs, and
 * compares these with the ones on show. If only figures differ, the existing rows get new specs;
 * otherwise all sections are deleted and built again. m_specs, m_sections and m_rows describe the
 * same list in the same order and have to change together.
 */
#include "FolbyUI/Sidebar/SidebarView.h"

#include "FolbyUI/Desktop/ShowInFiles.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Rules/LocationSymbol.h"
#include "FolbyUI/Sidebar/AddLocationRow.h"
#include "FolbyUI/Sidebar/BrandHeader.h"
#include "FolbyUI/Sidebar/SidebarBuilder.h"
#include "FolbyUI/Sidebar/SidebarFooter.h"
#include "FolbyUI/Sidebar/SidebarRow.h"
#include "FolbyUI/Sidebar/SidebarSection.h"
#include "FolbyUI/Sidebar/SidebarSurface.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

// Two section lists differ only in their figures.
bool sameShape(const QList<SidebarSectionSpec> &a, const QList<SidebarSectionSpec> &b)
{
    // Sizes are compared first, here and for each section's rows, so the indexes below are valid
    // in both lists.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].title != b[i].title || a[i].rows.size() != b[i].rows.size())
            return false;
        for (qsizetype j = 0; j < a[i].rows.size(); ++j) {
            const SidebarRowSpec &x = a[i].rows[j], &y = b[i].rows[j];
            // Rows are compared position by position, so two rows that trade places count as a new
            // shape and lead to a rebuild.
            if (x.item != y.item || x.title != y.title || x.symbol != y.symbol || x.path != y.path)
                return false;
        }
    }
    return true;
}

} // namespace

SidebarView::SidebarView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(u"sidebar"_s);
    setAccessibleName(u"Sidebar"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_brand = new BrandHeader(model);
    auto *brandBox = new QVBoxLayout;
    brandBox->setContentsMargins(16, 4, 10, 8);
    brandBox->addWidget(m_brand);
    column->addLayout(brandBox);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"sidebarScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A list taller than the window shows its scroll bar, the cue that rows lie below.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_list->setObjectName(u"sidebarList"_s);
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(8, 0, 8, 12);
    m_listLayout->setSpacing(3);
    // The stretch stays last and takes the spare height, which keeps the sections at the top;
    // rebuild() inserts them in front of it.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    // QScrollArea::setWidget() turns the background fill on, so it has to be turned off again
    // after that call.
    m_list->setAutoFillBackground(false); // the sidebar's surface shows through
    column->addWidget(m_scroll, 1);
    // A wheel scroll moves the rows under a still pointer: the highlight follows it.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // The scroll bar's signal carries no pointer position, so it is asked for here.
        const QPoint pointer = QCursor::pos();
        const bool inList
            = m_scroll->viewport()->rect().contains(m_scroll->viewport()->mapFromGlobal(pointer));
        // A row scrolled out of sight keeps its geometry, and a pointer over the header or footer
        // could fall inside it; inList rules that out.
        for (SidebarRow *r : std::as_const(m_rows))
            r->setHovering(inList && r->rect().contains(r->mapFromGlobal(pointer)));
    });

    m_footer = new SidebarFooter(model);
    column->addWidget(m_footer);

    // These signals match the fields that SidebarSnapshot copies. A field added there needs its
    // signal here, or its row would show an old figure.
    for (auto signal : { &AppModel::categoryStatsChanged, &AppModel::screenshotCountChanged,
             &AppModel::largeCountChanged, &AppModel::sourceStatsChanged,
             &AppModel::sensitiveCountChanged, &AppModel::cleanupCardsChanged,
             &AppModel::exactGroupsChanged, &AppModel::renameSuggestionCountChanged,
             &AppModel::savedSearchesChanged, &AppModel::rootsChanged })
        connect(&model, signal, this, &SidebarView::scheduleRefresh);
    // The first build runs at once, so the rows exist when the constructor returns.
    refresh();
}

QString SidebarView::locationSymbol(const IndexRoot &root) { return folby::locationSymbol(root); }

SidebarRow *SidebarView::row(const SidebarItem &item) const
{
    // Returns null when no row shows the item. The pointer is good only until the next rebuild(),
    // which deletes the rows.
    for (SidebarRow *r : m_rows)
        if (r->spec().item == item)
            return r;
    return nullptr;
}

void SidebarView::scheduleRefresh()
{
    // Several fields change in one statistics pass: one refresh for all of them.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // The call waits for the event loop, by which time the other changes of the same pass are in.
    // With the view as context, it is dropped if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the refresh, so a change signalled while that runs queues another one
            // and is not lost.
            m_refreshPending = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void SidebarView::refresh()
{
    const QList<SidebarSectionSpec> specs = SidebarBuilder::build(SidebarSnapshot::of(m_model));
    // The first call finds no sections and has to go on to rebuild().
    if (!m_sections.isEmpty() && sameShape(specs, m_specs)) {
        // Only figures changed: update the rows in place (hover and focus stay).
        qsizetype k = 0;
        // m_rows is one flat list across the sections, so k runs on from one to the next: after a
        // first section of 3 rows, the second one starts at index 3.
        for (const SidebarSectionSpec &section : specs)
            for (const SidebarRowSpec &spec : section.rows)
                m_rows.at(k++)->setSpec(spec);
        m_specs = specs;
        return;
    }
    m_specs = specs;
    rebuild();
}

void SidebarView::rebuild()
{
    // m_rows and m_addLocation point to widgets placed inside the sections, so they are emptied
    // together with them.
    for (SidebarSection *section : std::as_const(m_sections))
        delete section;
    m_sections.clear();
    m_rows.clear();
    m_addLocation = nullptr;
    int at = 0;
    for (const SidebarSectionSpec &spec : std::as_const(m_specs)) {
        auto *section = new SidebarSection(spec.title, m_model.settings());
        for (const SidebarRowSpec &rowSpec : spec.rows) {
            auto *r = new SidebarRow(m_model, rowSpec);
            if (rowSpec.menu != SidebarRowSpec::Menu::none) {
                r->setContextMenuPolicy(Qt::CustomContextMenu);
                connect(
                    r, &QWidget::customContextMenuRequested, this, [this, r](const QPoint &pos) {
                        // The spec is read from the row when the menu is asked for, because
                        // refresh() may have replaced it since the row was made.
                        QMenu *menu = contextMenuFor(r->spec());
                        // popup() returns while the menu is still open, so the menu has to delete
                        // itself on closing.
                        menu->setAttribute(Qt::WA_DeleteOnClose);
                        menu->popup(r->mapToGlobal(pos));
                    });
            }
            section->contentLayout()->addWidget(r);
            m_rows << r;
        }
        if (spec.addLocationRow) {
            m_addLocation = new AddLocationRow(m_model);
            section->contentLayout()->addWidget(m_addLocation);
        }
        m_listLayout->insertWidget(at++, section);
        m_sections << section;
    }
}

QMenu *SidebarView::contextMenuFor(const SidebarRowSpec &spec)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"sidebarMenu"_s);
    // The actions run later than this call, so they hold a guarded pointer to the model and copies
    // of the id and path, not the spec reference.
    QPointer<AppModel> model(&m_model);
    switch (spec.menu) {
    case SidebarRowSpec::Menu::smartShelf: {
        const qint64 id = spec.item.id();
        QAction *remove = menu->addAction(u"Remove Smart Shelf"_s, this, [model, id] {
            if (model)
                model->deleteSavedSearch(id);
        });
        remove->setObjectName(u"sidebarMenu.removeSmartShelf"_s);
        break;
    }
    case SidebarRowSpec::Menu::location: {
        const QString path = spec.path;
        const qint64 id = spec.item.id();
        QAction *show
            = menu->addAction(u"Show in Files"_s, this, [path] { ShowInFiles::reveal({ path }); });
        show->setObjectName(u"sidebarMenu.showInFiles"_s);
        menu->addSeparator();
        // The application is the context of the queued call, so the removal still happens if the
        // view goes away in between.
        QAction *stop = menu->addAction(u"Stop Showing in Folby"_s, this, [model, id] {
            // After the menu has closed, and only while the model exists.
            QMetaObject::invokeMethod(
                qApp,
                [model, id] {
                    if (model)
                        model->removeFolder(id);
                },
                Qt::QueuedConnection);
        });
        stop->setObjectName(u"sidebarMenu.stopShowing"_s);
        break;
    }
    // A row without a menu gets an empty QMenu, not null.
    case SidebarRowSpec::Menu::none:
        break;
    }
    return menu;
}

void SidebarView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    SidebarSurface::paint(p, rect(), this);
}

} // namespace folby
