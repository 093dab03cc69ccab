/*
 * Builds the list of indexed locations from the model's roots and hands the user's additions and
 * removals back to the model. The buttons never edit the rows themselves: addLocation() and
 * remove() only call the model, and its rootsChanged signal brings rebuild(), which discards the
 * old rows and creates new ones. Rows are not kept in a member; they are found again by the object
 * name "locations.row", which rebuild() sets and which counting, clearing and painting search for.
 * The static helpers turn one root into its symbol, its short path and its note about overlapping
 * roots.
 */
#include "FolbyUI/Settings/LocationsSettings.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyUI/Desktop/FolderPicker.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folby {

namespace {

// The bordered list: rows on alternating backgrounds inside a hairline frame.
class RowList : public QWidget
{
public:
    RowList() { setObjectName(QStringLiteral("locations.list")); }

protected:
    // The stripes and the frame are painted here, beneath the rows, which paint no background of
    // their own. Rows with an odd "rowIndex" get the tint, so the first row (0) is plain and the
    // second (1) is tinted.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::color(Theme::surface, this));
        const QList<QWidget *> rows
            = findChildren<QWidget *>(QStringLiteral("locations.row"), Qt::FindDirectChildrenOnly);
        for (QWidget *row : rows) {
            if (row->property("rowIndex").toInt() % 2 == 1)
                p.fillRect(row->geometry(), Theme::color(Theme::fill.withOpacity(0.5), this));
        }
        p.setPen(QPen(Theme::color(Theme::hairline, this), 1));
        // The half-pixel inset centres the 1-pixel pen on the outermost pixels, so the line stays
        // sharp and inside the widget.
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

QString LocationsSettings::symbolFor(const QString &path)
{
    // Each prefix ends in a slash, so only paths below a mount directory match: "/mnt/disk" gives
    // the drive symbol, while "/mnt" itself or "/mnt2/disk" gives the folder.
    for (const char16_t *prefix : { u"/Volumes/", u"/media/", u"/mnt/", u"/run/media/" }) {
        if (path.startsWith(QString::fromUtf16(prefix)))
            return QStringLiteral("externaldrive");
    }
    return QStringLiteral("folder");
}

QString LocationsSettings::abbreviated(const QString &path)
{
    const QString home = DataDirectory::home();
    if (path == home)
        return QStringLiteral("~");
    // The slash in the comparison keeps a sibling with a longer name from matching. With the home
    // "/home/u", "/home/u/Docs" becomes "~/Docs" (the slash is kept from the path), and
    // "/home/u2/Docs" stays as it is.
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

// Both halves can apply at once. With the roots /a, /a/b and /a/b/c, the note for /a/b says that
// it is inside /a and that it includes /a/b/c. This relies on a root not counting as holding its
// own path; otherwise a root would be noted as lying inside itself.
QString LocationsSettings::overlapNote(const IndexRoot &root, const QList<IndexRoot> &roots)
{
    QStringList parts;
    if (const std::optional<IndexRoot> outer = IndexRoot::innermostHolding(roots, root.path))
        parts << QStringLiteral("Inside %1, which shows its files too.").arg(outer->name());
    // The roots directly inside this one (none between them).
    QStringList inner;
    for (const IndexRoot &other : roots) {
        if (!root.holds(other.path))
            continue;
        // A nested root is named only by its nearest holder. With /a, /a/b and /a/b/c, the note
        // for /a leaves out /a/b/c, because the innermost holder of that path is /a/b.
        const std::optional<IndexRoot> holder = IndexRoot::innermostHolding(roots, other.path);
        if (holder && holder->path == root.path)
            inner << other.name();
    }
    if (!inner.isEmpty()) {
        // One name stands alone, two become "A and B", and three become "A, B and C".
        const QString names = inner.size() == 1
            ? inner.first()
            : inner.mid(0, inner.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
                + inner.last();
        parts << QStringLiteral("Includes %1, listed on %2 own.")
                     .arg(names,
                         inner.size() == 1 ? QStringLiteral("its") : QStringLiteral("their"));
    }
    return parts.join(u' ');
}

LocationsSettings::LocationsSettings(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("settings.locations"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto *explanation = new ThemedLabel(QStringLiteral("Folby shows files in these places. "
                                                       "Removing one only stops showing it; no "
                                                       "files are touched."),
        Theme::textSecondary);
    explanation->setFont(Theme::plainFont(12));
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_list = new RowList;
    m_rows = new QVBoxLayout(m_list);
    // The 1-pixel margin keeps the rows off the frame that the list paints along its edge.
    m_rows->setContentsMargins(1, 1, 1, 1);
    m_rows->setSpacing(0);
    // This stretch stays the last item of the layout and keeps a short list at the top; rebuild()
    // inserts the rows before it.
    m_rows->addStretch(1);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Add Location\u2026"));
    add->setObjectName(QStringLiteral("locations.add"));
    add->setAccessibleName(add->text());
    connect(add, &QPushButton::clicked, this, &LocationsSettings::addLocation);
    buttons->addWidget(add);
    buttons->addStretch(1);
    column->addLayout(buttons);

    connect(&model, &AppModel::rootsChanged, this, &LocationsSettings::rebuild);
    rebuild();
}

int LocationsSettings::rowCount() const
{
    return m_list
        ->findChildren<QWidget *>(QStringLiteral("locations.row"), Qt::FindDirectChildrenOnly)
        .size();
}

void LocationsSettings::rebuild()
{
    // A rebuild can start from the click of a Remove button in one of these rows, so a row must
    // not be deleted on the spot. Detaching it at once takes it out of the layout and out of the
    // search by name, so rowCount() and the painting no longer see it while the deletion waits for
    // the event loop.
    for (QWidget *row : m_list->findChildren<QWidget *>(
             QStringLiteral("locations.row"), Qt::FindDirectChildrenOnly)) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    int index = 0;
    const QList<IndexRoot> roots = m_model.roots();
    for (const IndexRoot &root : roots) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("locations.row"));
        row->setProperty("rowIndex", index);
        row->setProperty("rootPath", root.path);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 6, 10, 6);
        line->setSpacing(10);
        auto *mark = new SymbolGlyph(symbolFor(root.path), 18, Theme::accent);
        mark->setMargin(0);
        line->addWidget(mark);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *name = new ThemedLabel(root.name(), Theme::text);
        name->setFont(Theme::plainFont(13, QFont::Medium));
        auto *path = new ThemedLabel(abbreviated(root.path), Theme::textSecondary);
        path->setFont(Theme::plainFont(11));
        texts->addWidget(name);
        texts->addWidget(path);
        // A location inside or around another: its files are shown while either is listed.
        const QString note = overlapNote(root, roots);
        if (!note.isEmpty()) {
            auto *noteLabel = new ThemedLabel(note, Theme::textSecondary);
            noteLabel->setObjectName(QStringLiteral("locations.note"));
            noteLabel->setFont(Theme::plainFont(11));
            noteLabel->setWordWrap(true);
            texts->addWidget(noteLabel);
        }
        line->addLayout(texts, 1);
        auto *remove = KitButton::quiet(QStringLiteral("Remove"));
        remove->setObjectName(QStringLiteral("locations.remove"));
        remove->setAccessibleName(QStringLiteral("Remove ") + root.name());
        // The root is captured by value because the loop's reference does not outlive this call.
        // The local button hides the method of the same name, hence the explicit this.
        connect(remove, &QAbstractButton::clicked, this, [this, root] { this->remove(root); });
        line->addWidget(remove);
        // The index counts from 0 because the old rows have already left the layout. Inserting
        // also makes the list the row's parent, which the search among direct children needs.
        m_rows->insertWidget(index, row);
        ++index;
    }
    // The stripes belong to the list, not to the rows, so the list itself has to be repainted.
    m_list->update();
}

void LocationsSettings::addLocation()
{
    const QStringList folders = FolderPicker::chooseFolders(window());
    // An empty choice leaves the model untouched. Otherwise the new rows arrive through
    // rootsChanged, not from here.
    if (folders.isEmpty())
        return;
    m_model.addFolders(folders);
}

void LocationsSettings::remove(const IndexRoot &root)
{
    // No question asked: the folder and its files stay on disk.
    m_model.removeFolder(root.id.value_or(0));
}

} // namespace folby
