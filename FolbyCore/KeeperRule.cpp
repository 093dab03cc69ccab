/*
 * Chooses which file of a group to keep, by an ordered list of rules. Under each rule a file gets
 * a score, where higher is better, and two files are compared by their scores. The keeper method
 * walks the group once, holding the best file so far, and lets the first rule that tells two files
 * apart decide. If no rule does, the path that sorts first wins, so the result does not hang on
 * chance.
 */
#include "FolbyCore/KeeperRule.h"

#include "FolbyCore/Error.h"
#include "FolbyCore/PathText.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace folby {

namespace {
struct RuleInfo
{
    const char16_t *raw;
    const char16_t *title;
};

constexpr RuleInfo kInfo[] = {
    { u"preferredFolder", u"Keep files in Pictures, Photos or Documents over Downloads" },
    { u"highestResolution", u"Keep the highest resolution" },
    { u"oldest", u"Keep the oldest copy" },
    { u"cleanName", u"Keep names without “copy” or “(1)”" },
};

// Seconds from 1970 to the far-future date that stands for "no date".
constexpr double kDistantFuture = 64092211200.0;

// Paths compare under canonical equivalence: a name written decomposed is the same
// folder as the composed one.
int preferredFolderScore(const FileItem &file, const QString &home)
{
    const QString path = file.path.normalized(QString::NormalizationForm_C);
    const QString base = home.normalized(QString::NormalizationForm_C);
    // The closing slash keeps a folder such as "Pictures Old" from matching. The home path must
    // come without a slash at its end.
    if (path.startsWith(base + u"/Pictures/"_s) || path.startsWith(base + u"/Photos/"_s)
        || path.startsWith(base + u"/Documents/"_s))
        return 2;
    if (path.startsWith(base + u"/Downloads/"_s))
        return 0;
    return 1;
}

qint64 resolutionScore(const FileItem &file)
{
    // A file lacking either dimension scores 0 and loses to one with both: 4000 x 3000 gives
    // 12000000, 1920 x 1080 gives 2073600.
    return file.width.value_or(0) * file.height.value_or(0);
}

double oldestScore(const FileItem &file)
{
    // The modification date stands in only when there is no creation date.
    const std::optional<QDateTime> &date = file.createdAt ? file.createdAt : file.modifiedAt;
    if (!date)
        return -kDistantFuture;
    // Negated so that older means higher: 1000 seconds after 1970 gives -1000 and beats -2000. A
    // file without a date gets about -64 billion and so loses to ordinary dates.
    return -double(date->toMSecsSinceEpoch()) / 1000.0;
}

int cleanNameScore(const FileItem &file)
{
    // The option lets \d match decimal digits of other scripts, not just 0 to 9. Both patterns are
    // static, so they are set up once.
    static const QRegularExpression numbered(
        u"\\(\\d+\\)$"_s, QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression trailingNumber(
        u" \\d+$"_s, QRegularExpression::UseUnicodePropertiesOption);
    QString stem = PathText::deletingExtension(file.name).toLower();
    // A name ending in "." has an empty extension: the dot goes with it.
    if (stem.endsWith(u'.'))
        stem.chop(1);
    // The stem is lower-case here, so "Copy" is found too. The space before "copy" is required:
    // "report copy", "report copy 2", "report (1)" and "report 2" score 0, while "photocopy"
    // scores 1.
    if (stem.endsWith(u" copy"_s) || stem.contains(u" copy "_s) || numbered.match(stem).hasMatch()
        || trailingNumber.match(stem).hasMatch())
        return 0;
    return 1;
}

// Compares instead of subtracting, so large scores cannot overflow and small differences between
// doubles are not lost.
template <typename T> int compare(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Positive when the candidate scores higher under the rule.
int compareUnder(
    KeeperRule rule, const FileItem &candidate, const FileItem &keeper, const QString &home)
{
    switch (rule.value()) {
    case KeeperRule::preferredFolder:
        return compare(preferredFolderScore(candidate, home), preferredFolderScore(keeper, home));
    case KeeperRule::highestResolution:
        return compare(resolutionScore(candidate), resolutionScore(keeper));
    case KeeperRule::oldest:
        return compare(oldestScore(candidate), oldestScore(keeper));
    case KeeperRule::cleanName:
        return compare(cleanNameScore(candidate), cleanNameScore(keeper));
    }
    return 0;
}

// Unicode scalar order of the NFC forms; a prefix sorts first.
bool pathSortsBefore(const QString &a, const QString &b)
{
    // Comparing the UTF-16 text directly would give another order: U+1F600 starts with the unit
    // D83D and would sort before U+FF5E, although its scalar value is larger.
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}
} // namespace

QString KeeperRule::rawValue() const { return QString::fromUtf16(kInfo[m_value].raw); }

std::optional<KeeperRule> KeeperRule::fromRawValue(QStringView text)
{
    for (int i = 0; i < int(std::size(kInfo)); ++i) {
        if (text == QStringView(kInfo[i].raw))
            return KeeperRule(Value(i));
    }
    return std::nullopt;
}

KeeperRule KeeperRule::decode(QStringView text)
{
    if (const auto rule = fromRawValue(text))
        return *rule;
    throw Error(u"Cannot decode KeeperRule from invalid value \"%1\""_s.arg(text.toString()));
}

QString KeeperRule::title() const { return QString::fromUtf16(kInfo[m_value].title); }

const QList<KeeperRule> &KeeperRule::allCases()
{
    static const QList<KeeperRule> cases
        = { preferredFolder, highestResolution, oldest, cleanName };
    return cases;
}

// Gives nothing for an empty list and the sole file for a list of one. With no rules the path
// alone decides. A file's score does not depend on the file it is compared with, so one pass is
// enough.
std::optional<FileItem> KeeperRule::keeper(
    const QList<FileItem> &files, const QList<KeeperRule> &rules, const QString &home)
{
    if (files.isEmpty())
        return std::nullopt;
    qsizetype keeperIndex = 0;
    for (qsizetype i = 1; i < files.size(); ++i) {
        const FileItem &candidate = files.at(i);
        const FileItem &current = files.at(keeperIndex);
        int decision = 0;
        for (KeeperRule rule : rules) {
            // Later rules are asked only while the earlier ones tie. With highestResolution before
            // oldest, a larger but newer file wins, and age counts only between equal resolutions.
            decision = compareUnder(rule, candidate, current, home);
            if (decision != 0)
                break;
        }
        // On a full tie the candidate must sort strictly before the keeper. Two paths that differ
        // only in composed or decomposed spelling sort as equal, and the earlier file stays.
        if (decision > 0
            || (decision == 0 && candidate.path != current.path
                && pathSortsBefore(candidate.path, current.path)))
            keeperIndex = i;
    }
    return files.at(keeperIndex);
}

} // namespace folby
