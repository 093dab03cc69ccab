/*
 * Builds the results header's texts, symbol and sort order from the model's present state and
 * keeps nothing between calls. The title and symbol follow the kind of the sidebar selection, and
 * a location is looked up among the model's roots by its id. The counts line turns on whether
 * files are selected, not on the sidebar. A lookup that finds nothing falls back to a general name
 * or symbol, so the header has something to show.
 */
#include "FolbyUI/Library/LibraryHeaderRules.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Rules/LocationSymbol.h"

namespace folby {

namespace {

// The root with this id, or null. A root without an id never matches, so callers must test the
// result before using it.
const IndexRoot *rootOf(const AppModel &model, qint64 id)
{
    for (const IndexRoot &root : model.roots())
        if (root.id && *root.id == id)
            return &root;
    return nullptr;
}

} // namespace

QString LibraryHeaderRules::title(const AppModel &model)
{
    const SidebarItem &selection = model.selection();
    switch (selection.kind()) {
    case SidebarItem::smartShelf:
        // A shelf whose id is not among the saved searches leaves the loop and gets the general
        // name below.
        for (const SavedSearch &s : model.savedSearches())
            if (s.id == selection.id())
                return s.name;
        return QStringLiteral("Smart Shelf");
    case SidebarItem::location:
        if (const IndexRoot *root = rootOf(model, selection.id()))
            return root->name();
        return QStringLiteral("Location");
    case SidebarItem::search: {
        // Once a chip changed the query, its chips say what is shown, not the text.
        QString query = AppModel::trimmedSpaces(model.searchText());
        // Two chips labelled "PDF" and "Large" give the title “PDF · Large”. An edited query with
        // no chips left keeps the trimmed search text.
        if (model.searchSpecEdited()) {
            QStringList labels;
            for (const QueryChip &chip : model.searchSpec().chips())
                labels << chip.label;
            if (!labels.isEmpty())
                query = labels.join(QStringLiteral(" \u00B7 "));
        }
        return QStringLiteral("Results for \u201C") + query + QStringLiteral("\u201D");
    }
    default:
        return selection.title();
    }
}

QString LibraryHeaderRules::iconSymbol(const AppModel &model)
{
    const SidebarItem &selection = model.selection();
    if (selection.kind() == SidebarItem::location)
        if (const IndexRoot *root = rootOf(model, selection.id()))
            return locationSymbol(*root);
    return selection.symbol();
}

QString LibraryHeaderRules::subtitle(const AppModel &model, const QLocale &locale)
{
    static const QString dot = QStringLiteral(" \u00B7 ");
    const FileTotals total = model.filesTotal();
    // With 3 of 1200 files selected the line opens "3 of 1200 selected", digits grouped as the
    // locale does it.
    if (!model.selectedIDs().isEmpty()) {
        // The files' sizes, as their cells, the inspector and a plan give them; the
        // space a move to the Trash frees is another figure, labelled where it shows.
        const SelectionSummary &selection = model.selectionSummary();
        const qint64 count = selection.count;
        const qint64 bytes = selection.size;
        return locale.toString(count) + QStringLiteral(" of ") + locale.toString(total.count)
            + QStringLiteral(" selected") + dot + ByteFormat::shortString(bytes);
    }
    QString text
        = itemCountPhrase(total.count, locale) + dot + ByteFormat::shortString(total.bytes);
    // The total counts every file found, the list holds those loaded: 500 loaded of 1200 adds
    // "showing the first 500", and equal numbers add nothing.
    if (model.files().size() < total.count)
        text += dot + QStringLiteral("showing the first ")
            + locale.toString(qint64(model.files().size()));
    return text;
}

ResultSort LibraryHeaderRules::currentSort(const AppModel &model)
{
    // A set override wins; without one the model's effective sort is shown.
    if (model.sortOverride())
        return *model.sortOverride();
    return model.effectiveSort();
}

} // namespace folby
