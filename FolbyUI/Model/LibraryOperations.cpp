/*
 * Carries out the user's changes to settings, smart shelves and folders, with AppModel as the
 * place where state lives. Store work starts through ModelReads or the Engine and ends in a
 * callback attached with onResult or onDone, where the model's selection, lists, counts and toasts
 * are brought up to date. The auto-name mode and the pause are set directly, with nothing to wait
 * for.
 */
#include "FolbyUI/Model/LibraryOperations.h"

#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Enricher.h"
#include "FolbyEngine/Indexer.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/ModelReads.h"
#include "FolbyUI/Model/ToastText.h"

#include <QDateTime>

namespace folby {

LibraryOperations::LibraryOperations(AppModel &model)
    : m_model(model)
{ }

void LibraryOperations::setAutoNameMode(AutoNameMode mode)
{
    Settings &settings = m_model.settings();
    // The old mode has to be read before the new one is stored. The start time moves only on a
    // change into Auto, so choosing Auto again keeps the earlier one.
    const AutoNameMode before = AutoNameMode::current(settings);
    settings.setValue(AutoNameMode::settingsKey(), mode.rawValue());
    if (mode == AutoNameMode::Auto && before != AutoNameMode::Auto) {
        Enricher::setAutoNameSince(settings, QDateTime::currentDateTimeUtc());
    }
    if (mode != AutoNameMode::Off)
        m_model.engine().enricher().poke(); // returns at once; the pass runs on its own thread
}

void LibraryOperations::keepCurrentNames(
    const QList<FileItem> &files, std::function<void(bool)> stored)
{
    QList<qint64> ids;
    for (const FileItem &f : files) {
        if (f.id)
            ids.append(*f.id);
    }
    // Files without an id were left out above. The count refresh and the caller's callback follow
    // whether or not the store succeeded, and only the toast depends on it.
    onResult(&m_model, m_model.reads().settleName(ids), [this, stored](bool ok) {
        // Names the store did not settle are offered again, and the user hears of it.
        if (!ok)
            m_model.showToast(Toast::error(ToastText::couldNotKeepNames()));
        if (stored)
            stored(ok);
        m_model.refreshStats();
    });
}

void LibraryOperations::saveCurrentSearch()
{
    const QString text = AppModel::trimmedSpaces(m_model.searchText());
    if (text.isEmpty())
        return;
    // A first character outside the 16-bit range takes two code units, and upper-casing one half
    // would leave it unchanged. "cats" is named "Cats", while the query stored beside the name
    // stays as typed.
    const qsizetype firstLength = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    const QString name = text.left(firstLength).toUpper() + text.mid(firstLength);
    onResult(&m_model, m_model.reads().saveSearch(name, text, m_model.searchSpec()),
        [this](std::optional<qint64> id) {
            if (!id) {
                m_model.showToast(Toast::error(ToastText::couldNotSaveSmartShelf()));
                return;
            }
            // The new shelf is selected in the callback given to reloadLists, not before the
            // reload is asked for.
            m_model.reloadLists([this, id = *id] {
                m_model.setSearchText(QString());
                m_model.setSelection(SidebarItem::forSmartShelf(id));
                m_model.showToast(Toast::info(
                    ToastText::savedAsSmartShelf(), ToastText::savedAsSmartShelfDetail()));
            });
        });
}

void LibraryOperations::deleteSavedSearch(qint64 id)
{
    onResult(&m_model, m_model.reads().deleteSavedSearch(id), [this, id](bool ok) {
        if (!ok)
            m_model.showToast(Toast::error(ToastText::couldNotRemoveSmartShelf()));
        // The selection is looked at when the delete ends, not when it was asked for, so a shelf
        // opened meanwhile is left too.
        if (m_model.selection() == SidebarItem::forSmartShelf(id))
            m_model.setSelection(SidebarItem::home);
        m_model.reloadLists();
    });
}

void LibraryOperations::addFolders(const QStringList &folders)
{
    Engine &engine = m_model.engine();
    onDone(&m_model, engine.addRoots(folders, QStringLiteral("folder")), [this, &engine] {
        m_model.reloadLists();
        // A crawl that is already running does not see the new roots: crawl once more
        // when it ends.
        const bool crawling = engine.indexer().isIndexing();
        m_model.setIsIndexing(true);
        if (crawling)
            m_model.crawlAgainWhenCrawlEnds();
        // The lambda refers to the Engine itself, not to the local reference, so the Engine must
        // outlive the crawl. The enricher is woken once the crawl is done.
        onDone(&m_model, engine.indexer().indexAll(), [&engine] { engine.enricher().poke(); });
    });
}

void LibraryOperations::removeFolder(qint64 rootID)
{
    onDone(&m_model, m_model.engine().removeRoot(rootID), [this, rootID] {
        if (m_model.selection() == SidebarItem::forLocation(rootID))
            m_model.setSelection(SidebarItem::home);
        m_model.reloadLists();
        m_model.refreshStats();
    });
}

void LibraryOperations::togglePause()
{
    // The model's value decides, and the engine is set to the same one, so the two do not drift
    // apart.
    const bool paused = !m_model.paused();
    m_model.setPaused(paused);
    m_model.engine().setPaused(paused);
}

} // namespace folby
