/*
 * Turns reads of the index into the card and group lists that the model holds, and keeps those
 * lists true as files go. Each scan raises its own flag in the model before the read starts and
 * lowers it in the result callback, and that flag is what turns a second request away. The runner
 * has no state of its own, so setKeeper and dropFiles work on whatever lists the scans last
 * stored.
 */
#include "FolbyUI/Model/ScanRunner.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/KeeperRule.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Enricher.h"
#include "FolbyEngine/Indexer.h"
#include "FolbyEngine/KeeperSettings.h"
#include "FolbyPlatform/ImagePrint.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/ModelReads.h"

#include <algorithm>

namespace folby {

ScanRunner::ScanRunner(AppModel &model)
    : m_model(model)
{ }

void ScanRunner::scanCleanup()
{
    if (m_model.isScanningCleanup())
        return;
    m_model.setIsScanningCleanup(true);
    onResult(&m_model, m_model.reads().cleanup(), [this](const ModelReads::CleanupScan &scan) {
        CleanupCardList cards;
        for (const CleanupCard &card : scan.cards) {
            if (card.count > 0)
                cards.append(card);
        }
        // Largest first. The sort is stable, so cards of equal size keep the order of the read:
        // sizes 5, 9, 5 become 9, 5, 5 with the earlier 5 still ahead.
        std::stable_sort(cards.begin(), cards.end(),
            [](const CleanupCard &a, const CleanupCard &b) { return a.bytes > b.bytes; });
        FileByID samples;
        for (const FileItem &f : scan.samples) {
            if (f.id)
                samples.insert(*f.id, f);
        }
        // The total comes from the scan itself and is not summed from the cards kept above. The
        // flag goes down last, once cards and samples are both in place.
        m_model.setCleanupCards(cards, scan.bytes);
        m_model.setCleanupSamples(samples);
        m_model.setIsScanningCleanup(false);
    });
}

void ScanRunner::scanDuplicates()
{
    if (m_model.scanningDuplicates())
        return;
    m_model.setScanningDuplicates(true);
    onResult(&m_model, m_model.reads().exactGroups(), [this](const DuplicateGroupList &groups) {
        m_model.setExactGroups(groups);
        m_model.setScanningDuplicates(false);
        m_model.setDuplicatesScanned(true);
    });
}

void ScanRunner::scanLookAlikes()
{
    if (m_model.scanningLookAlikes())
        return;
    m_model.setScanningLookAlikes(true);
    // The threshold is the distance calibrated for this system's image prints.
    onResult(&m_model,
        m_model.reads().lookAlikeGroups(ImagePrint::lookAlikeThreshold, lookAlikeLimit),
        [this](const DuplicateGroupList &groups) {
            m_model.setLookAlikeGroups(groups);
            m_model.setScanningLookAlikes(false);
        });
}

void ScanRunner::setKeeper(const QString &groupID, qint64 keeperID, bool lookAlike)
{
    const DuplicateGroupList &list = lookAlike ? m_model.lookAlikeGroups() : m_model.exactGroups();
    const auto it = std::find_if(
        list.begin(), list.end(), [&](const DuplicateGroup &g) { return g.id == groupID; });
    // The group may have been pruned since it was shown; an unknown id changes nothing.
    if (it == list.end())
        return;
    // The search runs on a const list, so the position is carried over to the editable one. It
    // holds only while the list stays the same between the search and the edit.
    const qsizetype index = it - list.begin();
    const auto edit = [&](DuplicateGroupList &groups) { groups[index].keeperID = keeperID; };
    if (lookAlike)
        m_model.editLookAlikeGroups(edit);
    else
        m_model.editExactGroups(edit);
}

void ScanRunner::dropFiles(const QSet<qint64> &gone)
{
    if (gone.isEmpty())
        return;
    // Builds a new list and reports through `changed` whether files went, so that an untouched
    // list is not set again.
    const auto prune = [&](const DuplicateGroupList &groups, bool &changed) {
        DuplicateGroupList kept;
        for (DuplicateGroup g : groups) {
            const qsizetype before = g.files.size();
            g.files.removeIf([&](const FileItem &f) { return f.id && gone.contains(*f.id); });
            if (g.files.size() != before)
                changed = true;
            // A lone file is no duplicate: of three copies with two gone, one is left and the
            // group goes.
            if (g.files.size() < 2) {
                changed = changed || before >= 2;
                continue;
            }
            // A group that had no keeper is left without one; only a keeper missing from the
            // remaining files is replaced.
            const bool keeperLeft = g.keeperID
                && std::none_of(g.files.begin(), g.files.end(),
                    [&](const FileItem &f) { return f.id == g.keeperID; });
            if (keeperLeft) {
                const auto keeper = KeeperRule::keeper(
                    g.files, KeeperSettings::order(m_model.settings()), DataDirectory::home());
                if (!keeper || !keeper->id)
                    continue; // no copy can be chosen to keep: offer none of them
                g.keeperID = keeper->id;
            }
            kept.append(g);
        }
        return kept;
    };
    bool exactChanged = false;
    const DuplicateGroupList exact = prune(m_model.exactGroups(), exactChanged);
    if (exactChanged)
        m_model.setExactGroups(exact);
    bool lookChanged = false;
    const DuplicateGroupList look = prune(m_model.lookAlikeGroups(), lookChanged);
    if (lookChanged)
        m_model.setLookAlikeGroups(look);
}

void ScanRunner::rescan()
{
    if (m_model.isIndexing())
        return;
    m_model.setIsIndexing(true);
    Engine &engine = m_model.engine();
    // The callback leaves the indexing flag alone: RefreshScheduler::handle sets it on the
    // index-finished event. Duplicates are searched again only if an earlier scan has completed.
    onDone(&m_model, engine.indexer().indexAll(), [this, &engine] {
        engine.enricher().poke();
        m_model.refreshStats();
        scanCleanup();
        if (m_model.duplicatesScanned())
            scanDuplicates();
        m_model.reloadFiles(true);
    });
}

} // namespace folby
